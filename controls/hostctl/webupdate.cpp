// CFGUpdateFromURL: a configuration file fetched from the web when its
// version mark is newer than the local copy's. The new file is written
// beside the old one and renamed over it only once it is complete, so a
// transfer that fails leaves the old file as it was.
#include <framework/afxinet.h>

#include <memory>
#include <new>

#include "cfgversion.h"
#include "hostctl.h"


namespace {

constexpr DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                             INTERNET_FLAG_TRANSFER_BINARY;
constexpr size_t kFirstChunk = 80;
// A code already raised (by the name check).
constexpr LONG kRaised = -1;

float LocalVersionOf(LPCSTR path) {
    HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    char line[512] = {};
    DWORD got = 0;
    ::ReadFile(h, line, sizeof line - 1, &got, nullptr);
    ::CloseHandle(h);
    size_t length = 0;
    while (length < got && line[length] != '\n' && line[length] != '\0') {
        ++length;
    }
    return hostctl::LocalConfigVersion(line, length);
}

bool WriteAll(HANDLE out, const char* data, size_t size) {
    DWORD put = 0;
    return size == 0 || (::WriteFile(out, data, static_cast<DWORD>(size), &put, nullptr) && put == size);
}

}  // namespace

// The rest of the remote file into `temp`; 0 or the code of the failure.
static LONG CopyRemote(CInternetFile& remote, HANDLE out, const char* first, size_t firstSize) {
    if (!WriteAll(out, first, firstSize)) {
        return kErrBadConfig;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[64 * 1024]);
    if (!buffer) {
        return kErrOutOfMemory;
    }
    for (;;) {
        DWORD available = remote.GetLength();
        if (remote.GetLastError() != ERROR_SUCCESS) {
            return kErrBadUrl;
        }
        if (available == 0) {
            return 0;
        }
        while (available > 0) {
            const UINT want = available < 64 * 1024 ? available : 64 * 1024;
            const UINT got = remote.Read(buffer.get(), want);
            if (got == 0) {
                return remote.GetLastError() != ERROR_SUCCESS ? kErrBadUrl : 0;
            }
            if (!WriteAll(out, buffer.get(), got)) {
                return kErrBadConfig;
            }
            available -= got < available ? got : available;
        }
    }
}

void CTN32AtxCtrl::CFGUpdateFromURL(LPCSTR url, LPCSTR configName) {
    if (configName == nullptr || *configName == '\0') {
        return Raise(kErrBadParameter);
    }
    LONG result = 0;
    {
        CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                 INTERNET_FLAG_DONT_CACHE);
        std::unique_ptr<CInternetFile> remote(session.OpenURL(url, 1, kOpenFlags, nullptr, 0));
        if (!remote) {
            return Raise(kErrBadUrl);
        }
        result = UpdateFromRemote(*remote, configName);
    }
    if (result > 0) {
        Raise(result);
    }
}

LONG CTN32AtxCtrl::UpdateFromRemote(CInternetFile& remote, LPCSTR configName) {
    char first[kFirstChunk] = {};
    const DWORD available = remote.GetLength();
    if (remote.GetLastError() != ERROR_SUCCESS) {
        return kErrBadUrl;
    }
    const UINT wanted = available < kFirstChunk ? available : static_cast<UINT>(kFirstChunk);
    const UINT got = wanted > 0 ? remote.Read(first, wanted) : 0;
    bool errorPage = false;
    float remoteVersion = 0;
    if (got == wanted && got > 0) {
        remoteVersion = hostctl::RemoteConfigVersion(first, got, &errorPage);
    }
    if (errorPage) {
        return kErrBadUrl;
    }
    if (remoteVersion == 0) {
        return kErrBadRemoteConfig;
    }
    BOOL ok = FALSE;
    CString path = ResolveConfigName(configName, &ok);
    if (!ok) {
        return kRaised;
    }
    if (!(remoteVersion > LocalVersionOf(path))) {
        return 0;
    }
    CString temp = path + ".~new";
    HANDLE out = ::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return kErrBadConfig;
    }
    LONG copied = CopyRemote(remote, out, first, got);
    ::CloseHandle(out);
    if (copied == 0) {
        // The old copy is read-only from the last update; the attribute
        // change may fail and is no reason to stop.
        ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        if (!::MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING)) {
            copied = kErrBadConfig;
        }
    }
    if (copied != 0) {
        ::DeleteFileA(temp);
        return copied;
    }
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
    return 0;
}
