// Scrambled profile strings: a value is stored as a quoted, escaped,
// scrambled text, so that a password never stands in a profile file in the
// clear and spaces at either end of the scrambled form survive the profile
// read's trimming.
#include "core32_internal.h"
#include "scrambler.h"

#include <kernel/hostpath.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A profile file that will hold a scrambled value is created readable by its
// owner only; a file that exists keeps its permissions (the profile writer
// preserves them).
void CreatePrivately(LPCSTR file) {
    std::string name = file ? file : "WIN.INI";
    if (name.empty()) return;
    if (name.find_first_of("\\/:") == std::string::npos)
        name = platform::kernel::WindowsDirectory() + "\\" + name;
    const std::string host = platform::kernel::HostPath(name);
    if (host.empty()) return;
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

}  // namespace

BOOL WRITE_inistring(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file) {
    if (!text) return FALSE;
    const char* scrambled = tv_cfgcode(0, text);
    // A text the scrambler refuses (too long, a character outside its
    // alphabet) is not stored as an empty password.
    const size_t length = std::strlen(scrambled);
    if (length != std::strlen(text) + 3) return FALSE;
    std::vector<char> stored(2 * length + 3);
    char* p = stored.data();
    *p++ = '\'';
    p = tv_escape(scrambled, p, ' ', '+');
    *p++ = '\'';
    *p = '\0';
    CreatePrivately(file);
    WritePrivateProfileStringA(section, key, stored.data(), file);
    return TRUE;
}

BOOL GET_inistring(LPCSTR section, LPCSTR key, LPSTR buffer, LPCSTR file, int size) {
    if (!buffer || size <= 0) return FALSE;
    std::vector<char> work(static_cast<size_t>(size));
    GetPrivateProfileStringA(section, key, "", work.data(), static_cast<DWORD>(size), file);
    if (!work[0]) return FALSE;
    std::vector<char> unescaped(std::strlen(work.data()) + 1);
    tv_unescape(work.data(), unescaped.data(), '+', ' ');
    const size_t scrambledLength = std::strlen(unescaped.data());
    const char* plain = tv_cfgcode(1, unescaped.data());
    // Unscrambling gives exactly three characters fewer; anything else means
    // the stored value is not one the scrambler wrote.
    const size_t plainLength = std::strlen(plain);
    if (scrambledLength < 3 || plainLength != scrambledLength - 3) return FALSE;
    const size_t n = std::min(plainLength, static_cast<size_t>(size - 1));
    std::memcpy(buffer, plain, n);
    buffer[n] = '\0';
    return TRUE;
}
