// The environment, and the names of the machine and the user.
//
// The host's environment holds UTF-8; programs see code page 1252. Names are
// found whatever their case, as on Windows: the exact spelling first, then
// any other.
#include <platform/kernel.h>

#include "kernel/cp1252.h"
#include "kernel/hostpath.h"
#include "kernel/process_internal.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using platform::kernel::AnsiFromUtf8;
using platform::kernel::LowerCase1252;
using platform::kernel::UpperCase1252;
using platform::kernel::Utf8FromAnsi;

// setenv and getenv are not safe against each other across threads.
std::mutex g_environmentLock;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (LowerCase1252(static_cast<BYTE>(a[k])) != LowerCase1252(static_cast<BYTE>(b[k]))) return false;
    return true;
}

// The host spelling of the variable `name` (1252), if it is set. Caller
// holds the lock.
std::optional<std::string> HostNameOf(std::string_view name) {
    const std::string host = Utf8FromAnsi(name);
    if (std::getenv(host.c_str())) return host;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        std::string entry(*e, static_cast<std::size_t>(eq - *e));
        if (SameName(AnsiFromUtf8(entry), name)) return entry;
    }
    return std::nullopt;
}

bool IsPathVariable(std::string_view name) { return SameName(name, "PATH"); }

std::optional<std::string> ValueOf(std::string_view name) {
    std::lock_guard<std::mutex> guard(g_environmentLock);
    auto host = HostNameOf(name);
    if (!host) return std::nullopt;
    const char* value = std::getenv(host->c_str());
    return IsPathVariable(name) ? platform::kernel::WindowsPathList(value) : AnsiFromUtf8(value);
}

std::vector<std::string> Split(std::string_view list, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == std::string_view::npos) end = list.size();
        if (end > start) out.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool ValidName(LPCSTR name) { return name && *name && !std::strchr(name, '='); }

// Copies `text` for the calls that answer with the length on success and
// the needed size (terminator included) when the buffer is too small.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    if (!ValidName(lpName)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    auto value = ValueOf(lpName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    if (value->empty()) SetLastError(ERROR_SUCCESS);
    return CopyOut(*value, lpBuffer, nSize);
}

BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
    if (!ValidName(lpName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_environmentLock);
    if (!lpValue) {
        while (auto host = HostNameOf(lpName)) unsetenv(host->c_str());
        return TRUE;
    }
    // An existing variable keeps the spelling of its name.
    std::string host = HostNameOf(lpName).value_or(Utf8FromAnsi(lpName));
    const std::string value = IsPathVariable(lpName) ? platform::kernel::HostPathList(lpValue) : Utf8FromAnsi(lpValue);
    if (setenv(host.c_str(), value.c_str(), 1) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // %NAME% of a variable that is set becomes its value; anything else,
    // including a lone percent sign, stays as written.
    std::string out;
    const char* p = lpSrc;
    while (*p) {
        const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
        if (!close) {
            out += *p++;
            continue;
        }
        std::string name(p + 1, static_cast<std::size_t>(close - p - 1));
        auto value = name.empty() ? std::nullopt : ValueOf(name);
        if (value) {
            out += *value;
        } else {
            out.append(p, static_cast<std::size_t>(close - p + 1));
        }
        p = close + 1;
    }
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed) std::memcpy(lpDst, out.c_str(), needed);
    return needed;
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The Windows form of the host name: its first label, upper case, at
    // most MAX_COMPUTERNAME_LENGTH characters.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string name = AnsiFromUtf8(host);
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
    for (char& c : name) c = static_cast<char>(UpperCase1252(static_cast<BYTE>(c)));
    if (!lpBuffer || *nSize <= name.size()) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    passwd pw{};
    passwd* found = nullptr;
    char scratch[4096];
    if (getpwuid_r(geteuid(), &pw, scratch, sizeof scratch, &found) == 0 && found && found->pw_name) {
        name = found->pw_name;
    } else if (const char* user = std::getenv("USER")) {
        name = user;
    } else {
        name = std::to_string(geteuid());
    }
    name = AnsiFromUtf8(name);
    // Unlike most calls, the size reported on success counts the terminator.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed);
    *pcbBuffer = needed;
    return TRUE;
}

namespace platform::kernel {

std::string WindowsPathList(std::string_view hostList) {
    std::string out;
    for (const auto& folder : Split(hostList, ':')) {
        if (!out.empty()) out += ';';
        out += folder[0] == '/' ? WindowsPath(folder) : AnsiFromUtf8(folder);
    }
    return out;
}

std::string HostPathList(std::string_view windowsList) {
    std::string out;
    for (const auto& folder : Split(windowsList, ';')) {
        // Host folders may already be there, ":"-separated, when the list
        // was put together from a host value.
        bool windows = (folder.size() >= 2 && folder[1] == ':') || folder[0] == '\\';
        std::string host = windows ? HostPath(folder) : Utf8FromAnsi(folder);
        if (host.empty()) continue;
        if (!out.empty()) out += ':';
        out += host;
    }
    return out;
}

}  // namespace platform::kernel
