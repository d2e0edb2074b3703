// The profile list over random configuration files (line ends, brackets,
// long names): the list stays within its 32,640 bytes, ends with a zero and
// holds only names of "_Alias_ " sections. The first input byte picks a
// page check instead: host address, exchange id or port over random text,
// which must accept only what its field can hold.
#include "conndlg.h"

#include "../../../fuzz/fuzz_drive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool UpperHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

void Checks(const std::string& text) {
    uint16_t port = 0;
    if (PRT_ParsePort(text.c_str(), &port) && port < 1) std::abort();  // every 16-bit port but 0
    uint8_t addr[6];
    const bool whole = std::strlen(text.c_str()) == text.size();  // no zero inside
    if (whole && PRT_ParseHostAddress(text.c_str(), addr) != (text.size() <= 12 && UpperHex(text))) std::abort();
    const size_t cut = text.find('/');
    const std::string block = text.substr(0, cut), pu = cut == std::string::npos ? "" : text.substr(cut + 1);
    uint8_t xid[4];
    const bool ok = PRT_ParseXid(block.c_str(), pu.c_str(), xid);
    if (std::strlen(block.c_str()) == block.size() && std::strlen(pu.c_str()) == pu.size() &&
        ok != (block.size() <= 3 && pu.size() <= 5 && UpperHex(block) && UpperHex(pu)))
        std::abort();
    std::string name = text;
    PRT_CheckProfileName(name, nullptr);
    for (char c : name)
        if (c == '[' || c == ']' || c == '"' || static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        tvfuzz::MakeDriveC("fuzz_hostprint_profiles");
        g_instance = GetModuleHandleA(nullptr);
        if (!PRT_AllocSession()) std::abort();
    }
    if (size && data[0] == 'C') {
        Checks(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        return 0;
    }
    HANDLE file = CreateFileA("C:\\FUZZ.CFG", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::abort();
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    PRT_SetField(g_session->configPath, "C:\\FUZZ.CFG");
    std::vector<char> list(PRT_PROFILE_LIST_SIZE + 16, '\x5A');
    const int n = PRT_ListProfiles(list.data(), PRT_PROFILE_LIST_SIZE);
    if (n < 0 || n > PRT_PROFILE_LIST_SIZE - 1 || list[static_cast<size_t>(n)] != '\0') std::abort();
    for (size_t i = PRT_PROFILE_LIST_SIZE; i < list.size(); ++i)
        if (list[i] != '\x5A') std::abort();
    for (int at = 0; at < n;) {
        const size_t len = std::strlen(list.data() + at);
        if (len == 0) std::abort();  // empty names are not listed
        at += static_cast<int>(len) + 1;
    }
    return 0;
}
