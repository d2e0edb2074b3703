// What any program may send the Program Manager service: execute strings of
// bracketed commands, which make, replace and remove groups (folders) and
// items (desktop entries), then the requests that list them back. The
// applications folder is one of the target's own, emptied after each input.
#include <platform/dde.h>
#include <platform/win32.h>

#include "fuzz_drive.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

HDDEDATA CALLBACK Ignore(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

DWORD g_instance = 0;
HCONV g_conversation = nullptr;
std::string g_data;

void Request(const std::string& item) {
    HSZ name = DdeCreateStringHandle(g_instance, item.c_str(), CP_WINANSI);
    HDDEDATA data = DdeClientTransaction(nullptr, 0, g_conversation, name, CF_TEXT, XTYP_REQUEST, 1000, nullptr);
    DdeFreeStringHandle(g_instance, name);
    if (data) DdeFreeDataHandle(data);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The groups go to XDG_DATA_HOME/applications: a folder of the target's.
    const std::string drive = tvfuzz::MakeDriveC("fuzz-dde");
    g_data = drive + "/data";
    std::filesystem::create_directories(g_data);
    setenv("XDG_DATA_HOME", g_data.c_str(), 1);
    if (DdeInitialize(&g_instance, &Ignore, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) std::abort();
    HSZ s = DdeCreateStringHandle(g_instance, "PROGMAN", CP_WINANSI);
    g_conversation = DdeConnect(g_instance, s, s, nullptr);
    DdeFreeStringHandle(g_instance, s);
    if (!g_conversation) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text += '\0';
    HDDEDATA handle = DdeCreateDataHandle(g_instance, reinterpret_cast<LPBYTE>(text.data()),
                                          static_cast<DWORD>(text.size()), 0, nullptr, CF_TEXT, 0);
    DWORD result = 0;
    DdeClientTransaction(reinterpret_cast<LPBYTE>(handle), 0xFFFFFFFFu, g_conversation, nullptr, CF_TEXT,
                         XTYP_EXECUTE, 1000, &result);
    Request("GROUPS");
    // The group the input names first, read back as a list of its items.
    const std::size_t open = text.find('(');
    if (open != std::string::npos) Request(text.substr(open + 1, text.find_first_of(",)", open + 1) - open - 1));
    std::error_code ec;
    std::filesystem::remove_all(g_data + "/applications", ec);
    return 0;
}
