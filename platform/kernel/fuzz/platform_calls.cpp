// Calls of the floor that lay outside input into a caller's buffer, each at
// buffer sizes from none to more than enough: code-page decoding, date and
// time pictures, profile sections and section names, the service daemon's
// INETD.CFG, and host, service and protocol entries in WinSock's layout.
//
// The first byte picks the call and the second the buffer size; the rest is
// the call's input. Every answer must stay inside the buffer it was given,
// which is allocated at exactly that size so the sanitizer sees any step
// past it.
#include <platform/kernel.h>
#include <platform/locale.h>
#include <platform/profile.h>
#include <platform/winsock.h>

#include "net/entries.h"
#include "fuzz_drive.h"
#include "tvcore32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG; the fuzzer
// reports the abort as a crash.
void Check(bool ok) {
    if (!ok) std::abort();
}

// An exactly sized heap block (nullptr for size 0).
struct Buffer {
    // The filling is not zero, so a terminator the call forgot to write is not supplied by chance.
    explicit Buffer(std::size_t n) : size(n), bytes(n ? new char[n] : nullptr) {
        if (n) std::memset(bytes.get(), 0x5a, n);
    }
    std::size_t size;
    std::unique_ptr<char[]> bytes;
    char* data() { return bytes.get(); }
};

constexpr UINT kCodePages[] = {CP_ACP, CP_OEMCP, CP_UTF8, CP_SYMBOL, 1252, 437, 850, 932, 20127, 7, 65000};

// `pick` modulo 5 has already chosen this call, so the quotient picks the page: 10 gives index 2,
// CP_UTF8. The two top bits switch on strict handling of bad input. `size` counts wide characters,
// not bytes.
void CodePages(const std::string& in, int size, std::uint8_t pick) {
    const UINT page = kCodePages[(pick / 5) % std::size(kCodePages)];
    const DWORD flags = (pick & 0x80) ? MB_ERR_INVALID_CHARS : 0;
    // Asks for the length first, to compare with what the real conversion reports.
    const int need = MultiByteToWideChar(page, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
    Buffer wide(static_cast<std::size_t>(size) * sizeof(WCHAR));
    const int got = MultiByteToWideChar(page, flags, in.data(), static_cast<int>(in.size()),
                                        reinterpret_cast<LPWSTR>(wide.data()), size);
    // Size 0 asks for the size needed; otherwise all of it or nothing.
    Check(size == 0 ? got == need : got == 0 || (got == need && got <= size));
    if (got <= 0 || size == 0) return;
    const auto* text = reinterpret_cast<LPCWSTR>(wide.data());
    const DWORD back = (pick & 0x40) && page == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    const int bytes = WideCharToMultiByte(page, back, text, got, nullptr, 0, nullptr, nullptr);
    // Tries a buffer that is too small, one that fits exactly and one with a byte to spare. A half
    // of 0 is skipped, because size 0 would ask for the length and write nothing.
    for (int n : {bytes / 2, bytes, bytes + 1}) {
        if (n == 0) continue;
        Buffer narrow(static_cast<std::size_t>(n));
        BOOL usedDefault = FALSE;
        // For CP_UTF8 Windows requires the used-default pointer to be null and fails the call
        // otherwise.
        const int wrote = WideCharToMultiByte(page, back, text, got, narrow.data(), n, nullptr,
                                              page == CP_UTF8 ? nullptr : &usedDefault);
        Check(wrote <= n);
    }
}

// Size 0 asks for the size needed.
bool Fits(int answer, int size) { return size == 0 || answer <= size; }

// The first 16 bytes become the SYSTEMTIME as they are, valid or not, and the rest is the picture.
// With 8 to 15 bytes the missing fields stay 0 and the picture is empty.
void Pictures(const std::string& in, int size) {
    if (in.size() < 8) return;
    SYSTEMTIME when{};
    std::memcpy(&when, in.data(), std::min(sizeof when, in.size()));
    const std::string picture = in.substr(std::min(sizeof when, in.size()));
    const char* format = picture.c_str();
    Buffer out(static_cast<std::size_t>(size));
    // A null time asks for the current one, so the picture is also tried with a valid date when
    // the input's own is refused.
    for (const SYSTEMTIME* t : {static_cast<const SYSTEMTIME*>(&when), static_cast<const SYSTEMTIME*>(nullptr)}) {
        Check(Fits(GetDateFormatA(LOCALE_USER_DEFAULT, 0, t, format, out.data(), size), size));
        Check(Fits(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, t, format, out.data(), size), size));
        Check(Fits(GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS | TIME_FORCE24HOURFORMAT, t, format, out.data(),
                             size), size));
    }
    // The long and short date flags are only valid without a picture, so these calls pass null.
    Check(Fits(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &when, nullptr, out.data(), size), size));
    Check(Fits(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, out.data(), size), size));
}

// Host folder that stands for drive C; set once in LLVMFuzzerInitialize, before any input runs.
std::string gFolder;

// Writes the file through the host and returns the Windows path under which the profile calls find
// it.
std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string host = gFolder + "/" + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    Check(f != nullptr);
    if (!bytes.empty()) Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
    const std::string windows = std::string("C:\\") + name;
    // With section, key and value all null, this call drops the cached profile, so the next read
    // sees the new bytes and not the last input's.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, windows.c_str());
    return windows;
}

// A list of texts, each ended by NUL, the list by one more: the answer fits
// in its buffer and is ended within it.
void CheckList(Buffer& b, DWORD got) {
    // An empty buffer has no room even for a terminator. Otherwise `got` leaves out the closing
    // NUL, so it must be below the size and index that NUL.
    if (b.size == 0) return;
    Check(got < b.size);
    Check(b.data()[got] == '\0');
}

void Sections(const std::string& in, int size) {
    const std::string file = WriteFile("FUZZ.INI", in);
    Buffer names(static_cast<std::size_t>(size));
    const DWORD count = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(size), file.c_str());
    CheckList(names, count);
    // Every section listed, at this size and at one that holds it all.
    std::vector<std::string> listed;
    Buffer all(65536);
    GetPrivateProfileSectionNamesA(all.data(), static_cast<DWORD>(all.size), file.c_str());
    // Steps from text to text until an empty one ends the list: "A", "B", then the lone NUL.
    // Stopping at eight sections bounds the time spent on one input.
    for (const char* p = all.data(); *p && listed.size() < 8; p += std::strlen(p) + 1) listed.push_back(p);
    for (const auto& section : listed) {
        Buffer entries(static_cast<std::size_t>(size));
        CheckList(entries, GetPrivateProfileSectionA(section.c_str(), entries.data(), static_cast<DWORD>(size),
                                                    file.c_str()));
        Buffer value(static_cast<std::size_t>(size));
        // A null key asks for the names of all keys in the section, which come back as a list of
        // the same form.
        const DWORD keys = GetPrivateProfileStringA(section.c_str(), nullptr, "", value.data(),
                                                    static_cast<DWORD>(size), file.c_str());
        CheckList(value, keys);
    }
    // A section written from the input's own entries reads back whole.
    const std::string section = listed.empty() ? std::string("Fuzz") : listed.front();
    std::string entries;
    // Turns the input's lines into NUL-ended entries and skips empty ones. The 512 limit is tested
    // before a line is added, so the last line may go past it.
    for (std::size_t at = 0; at < in.size() && entries.size() < 512;) {
        // The explicit length 3 is needed, as the set includes NUL and a plain literal would stop
        // there.
        const std::size_t end = in.find_first_of(std::string("\r\n\0", 3), at);
        const std::string line = in.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) entries += line + '\0';
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // This second NUL closes the list; without it the call would not know where the entries end.
    entries += '\0';
    WritePrivateProfileSectionA(section.c_str(), entries.data(), file.c_str());
    Buffer back(static_cast<std::size_t>(size));
    CheckList(back, GetPrivateProfileSectionA(section.c_str(), back.data(), static_cast<DWORD>(size), file.c_str()));
}

// The service daemon's file: INETD.CFG in the Windows folder.
void Inetd(const std::string& in) {
    const std::string host = gFolder + "/WINDOWS/INETD.CFG";
    FILE* f = std::fopen(host.c_str(), "wb");
    Check(f != nullptr);
    if (!in.empty()) std::fwrite(in.data(), 1, in.size(), f);
    std::fclose(f);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "C:\\WINDOWS\\INETD.CFG");
    // The key is the text before the first NUL, line end or '=', cut to 40 bytes. When none is
    // found, npos is larger than 40 and the cut alone applies.
    const std::string key = in.substr(0, std::min<std::size_t>(in.find_first_of(std::string("\0\r\n=", 4)), 40));
    for (const char* section : {"Apps", "Telnet", "FTP"}) {
        (void)TVINetDIsAppEnabled(section, key.empty() ? "telnet" : key.c_str());
        (void)TVINetDAddApp(section, "fuzz", in.substr(0, 64).c_str());
        (void)TVINetDDeleteApp(section, "fuzz");
    }
}

// Each word is a length byte, taken modulo 24, followed by its characters: 3, "abc", 2, "de" gives
// "abc" and "de". A word cut off by the end of the input is kept short; `at` may then lie past the
// end, which stops the loop.
std::vector<std::string> Words(const std::string& in, std::size_t& at, std::size_t most) {
    std::vector<std::string> words;
    while (at < in.size() && words.size() < most) {
        const std::size_t n = static_cast<std::uint8_t>(in[at++]) % 24;
        words.push_back(in.substr(at, n));
        at += n;
    }
    return words;
}

// The range may end exactly at the end of the buffer, but not beyond it.
bool Inside(const char* base, int size, const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    return c >= base && c + n <= base + size;
}

// Each slot of the alias array is checked before it is read, up to the closing null. strlen runs
// before its range check, so a text without a terminator shows up as a sanitizer report in the
// exactly sized block.
void CheckNames(const char* base, int size, char* name, char** aliases) {
    Check(Inside(base, size, name, std::strlen(name) + 1));
    for (char** a = aliases;; ++a) {
        Check(Inside(base, size, a, sizeof *a));
        if (!*a) break;
        Check(Inside(base, size, *a, std::strlen(*a) + 1));
    }
}

void Entries(const std::string& in, int size) {
    using namespace platform::net;
    std::size_t at = 0;
    auto words = Words(in, at, 12);
    // The first word is the name and up to eleven more are aliases.
    const std::string name = words.empty() ? std::string() : words.front();
    std::vector<std::string> aliases(words.begin() + (words.empty() ? 0 : 1), words.end());
    std::uint32_t value = 0;
    // The number reuses the input's first four bytes, which also feed the words; a shorter input
    // leaves the upper bytes 0.
    std::memcpy(&value, in.data(), std::min<std::size_t>(sizeof value, in.size()));

    host::HostEntry h{name, aliases, {}};
    // Gives 0 to 8 addresses, and no more than the input has bytes.
    for (std::size_t i = 0; i < std::min<std::size_t>(value % 9, in.size()); ++i)
        h.addrs.push_back(value * static_cast<std::uint32_t>(i + 1));
    Buffer hb(static_cast<std::size_t>(size));
    const int hneed = LayoutHost(h, hb.data(), size);
    // The layout call returns the size it needs, so the entry is only read when that fits in the
    // buffer. This also keeps a null buffer of size 0 from being followed.
    if (hneed <= size) {
        auto* e = reinterpret_cast<hostent*>(hb.data());
        CheckNames(hb.data(), size, e->h_name, e->h_aliases);
        for (char** a = e->h_addr_list;; ++a) {
            Check(Inside(hb.data(), size, a, sizeof *a));
            if (!*a) break;
            // Addresses are IPv4, four bytes each.
            Check(Inside(hb.data(), size, *a, 4));
        }
    }
    // The port is the low 16 bits of the number, and the protocol is the second word, which is
    // also the first alias.
    host::ServEntry s{name, aliases, static_cast<std::uint16_t>(value), words.size() > 1 ? words[1] : "tcp"};
    Buffer sb(static_cast<std::size_t>(size));
    if (LayoutServ(s, sb.data(), size) <= size) {
        auto* e = reinterpret_cast<servent*>(sb.data());
        CheckNames(sb.data(), size, e->s_name, e->s_aliases);
        Check(Inside(sb.data(), size, e->s_proto, std::strlen(e->s_proto) + 1));
    }
    host::ProtoEntry p{name, aliases, static_cast<int>(value)};
    Buffer pb(static_cast<std::size_t>(size));
    if (LayoutProto(p, pb.data(), size) <= size) {
        auto* e = reinterpret_cast<protoent*>(pb.data());
        CheckNames(pb.data(), size, e->p_name, e->p_aliases);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = tvfuzz::MakeDriveC("fuzz_platform_calls");
    // Inetd opens its file in this folder and checks that it could, so the folder must exist
    // before the first input. The result is ignored because the folder may already be there.
    mkdir((gFolder + "/WINDOWS").c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both control bytes must be present before they are read.
    if (size < 2) return 0;
    // The second byte gives sizes 0 to 39 below 0xf0, and multiples of 512 up to 7680 from there
    // on: 0x2a gives 2, 0xf1 gives 512.
    const std::uint8_t pick = data[0];
    // Small sizes most of the time: that is where answers get cut.
    const int buffer = data[1] < 0xf0 ? data[1] % 40 : (data[1] - 0xf0) * 512;
    const std::string in(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (pick % 5) {
    case 0: CodePages(in, buffer, pick); break;
    case 1: Pictures(in, buffer); break;
    case 2: Sections(in, buffer); break;
    case 3: Inetd(in); break;
    default: Entries(in, buffer); break;
    }
    return 0;
}
