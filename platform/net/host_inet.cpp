// Files by URL over libcurl: a session is its settings; each opened URL is
// one transfer driven step by step from the calling thread, its body held
// in a bounded buffer between the peer and the reads (the transfer pauses
// while the buffer is full).
#include <platform/kernel.h>
#include <platform/wininet.h>

#include <platform/internal/late_curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Serves opened URLs as readable handles by running one libcurl transfer per handle on the
// caller's own thread. InternetOpenUrlA puts the session's settings into a new transfer and drives
// it until the peer answers; later queries and reads drive it further, with Received filling the
// buffer and the reads advancing through it. No background thread runs here, so a transfer goes on
// only while a caller is inside one of these functions. A magic number at the head of each handle
// tells sessions from files.
constexpr uint32_t kSessionMagic = 0x494E5353;  // "INSS"
constexpr uint32_t kFileMagic = 0x494E4649;     // "INFI"
constexpr size_t kBufferLimit = 256 * 1024;
constexpr long kConnectSeconds = 15;
constexpr long kStallSeconds = 30;

struct Session {
    uint32_t magic = kSessionMagic;
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string proxy;
    std::string bypass;
};

// Bytes before readAt have been handed out already and wait to be dropped; readAt never passes the
// buffer's size.
struct UrlFile {
    uint32_t magic = kFileMagic;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::string buffer;
    size_t readAt = 0;
    bool paused = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    bool answered = false;

    size_t Waiting() const { return buffer.size() - readAt; }
    ~UrlFile() {
        // The easy handle leaves the multi handle before either is cleaned up, and the header list
        // goes last because libcurl uses the caller's list instead of a copy.
        if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
        if (headers != nullptr) curl_slist_free_all(headers);
        magic = 0;
    }
};

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Session* AsSession(HINTERNET h) {
    auto* s = static_cast<Session*>(h);
    return s != nullptr && s->magic == kSessionMagic ? s : nullptr;
}

UrlFile* AsFile(HINTERNET h) {
    auto* f = static_cast<UrlFile*>(h);
    return f != nullptr && f->magic == kFileMagic ? f : nullptr;
}

DWORD ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    // Whatever has no closer match ends here, for instance a failed certificate check or an
    // eleventh redirect.
    default: return ERROR_INTERNET_EXTENDED_ERROR;
    }
}

size_t Received(char* data, size_t size, size_t count, void* user) {
    auto* f = static_cast<UrlFile*>(user);
    const size_t n = size * count;
    // The limit is tested before appending, so the buffer may pass it by one delivery. A paused
    // delivery isn't lost: libcurl hands the same bytes over again once the transfer resumes.
    if (f->Waiting() >= kBufferLimit) {
        f->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Read bytes are dropped only when they make up at least half the buffer, so an erase never
    // moves more than it removes: with 100 bytes held, readAt 40 leaves them and readAt 50 cuts
    // them.
    if (f->readAt > 0 && f->readAt >= f->buffer.size() / 2) {
        f->buffer.erase(0, f->readAt);
        f->readAt = 0;
    }
    f->buffer.append(data, n);
    f->answered = true;
    return n;
}

// Runs the transfer until `want` bytes wait, or the peer has answered
// (want 0), or it has ended.
void Drive(UrlFile* f, size_t want) {
    // Callers keep want at or below kBufferLimit. A full buffer then satisfies the request, so the
    // loop can't get stuck on a paused transfer that has no room to resume.
    while (!f->done) {
        if (want == 0 ? f->answered : f->Waiting() >= want) return;
        if (f->paused && f->Waiting() < kBufferLimit) {
            // Cleared first because curl_easy_pause may call Received before it returns, and
            // Received may pause again.
            f->paused = false;
            curl_easy_pause(f->easy, CURLPAUSE_CONT);
            continue;
        }
        int running = 0;
        curl_multi_perform(f->multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(f->multi, &left)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == f->easy) {
                f->done = true;
                f->result = m->data.result;
            }
        }
        // An answer without a body may never reach Received, so a response code counts as an
        // answer too.
        if (!f->answered) {
            long status = 0;
            curl_easy_getinfo(f->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status != 0) f->answered = true;
        }
        if (f->done || (want == 0 ? f->answered : f->Waiting() >= want)) return;
        // Sleeps at most 100 ms for socket activity. A paused transfer skips the sleep, as the
        // next turn resumes it.
        if (!f->paused) curl_multi_poll(f->multi, nullptr, 0, 100, nullptr);
    }
}

bool SchemeAllowed(const char* url) {
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (strncasecmp(url, scheme, std::strlen(scheme)) == 0) return true;
    return false;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass, DWORD) {
    GlobalInit();
    auto* s = new (std::nothrow) Session;
    if (s == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    s->agent = lpszAgent != nullptr ? lpszAgent : "";
    s->accessType = dwAccessType;
    s->proxy = lpszProxy != nullptr ? lpszProxy : "";
    s->bypass = lpszProxyBypass != nullptr ? lpszProxyBypass : "";
    return s;
}

HINTERNET InternetOpenUrlA(HINTERNET hInternet, LPCSTR lpszUrl, LPCSTR lpszHeaders, DWORD dwHeadersLength, DWORD,
                           DWORD_PTR) {
    Session* s = AsSession(hInternet);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (lpszUrl == nullptr || *lpszUrl == '\0') {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    if (!SchemeAllowed(lpszUrl)) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return nullptr;
    }
    auto* f = new (std::nothrow) UrlFile;
    if (f == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    f->easy = curl_easy_init();
    f->multi = curl_multi_init();
    if (f->easy == nullptr || f->multi == nullptr) {
        delete f;
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    CURL* e = f->easy;
    curl_easy_setopt(e, CURLOPT_URL, lpszUrl);
    // Redirects may not lead to any other scheme (file:, scp: ...).
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // Less than 1 byte a second for 30 seconds ends the transfer as a timeout; a long download
    // that keeps moving has no overall limit.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Received);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, f);
    if (!s->agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, s->agent.c_str());
    std::string noProxy;
    if (s->accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    } else if (s->accessType == INTERNET_OPEN_TYPE_PRECONFIG) {
        // The environment's proxy, never for this machine itself.
        noProxy = "localhost,127.0.0.1,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* more = std::getenv(name); more != nullptr && *more != '\0') {
                noProxy = noProxy + "," + more;
                break;
            }
        }
        curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    } else if (s->accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(e, CURLOPT_PROXY, s->proxy.c_str());
        if (!s->bypass.empty()) curl_easy_setopt(e, CURLOPT_NOPROXY, s->bypass.c_str());
    }
    if (lpszHeaders != nullptr) {
        const std::string all = dwHeadersLength == static_cast<DWORD>(-1)
                                    ? std::string(lpszHeaders)
                                    : std::string(lpszHeaders, strnlen(lpszHeaders, dwHeadersLength));
        size_t at = 0;
        while (at < all.size()) {
            // For "A: 1\r\nB: 2" the first end is 4 and the next start 6; the last piece runs to
            // the end at 10, and 12 stops the loop. Empty lines add nothing.
            size_t end = all.find("\r\n", at);
            if (end == std::string::npos) end = all.size();
            if (end > at) f->headers = curl_slist_append(f->headers, all.substr(at, end - at).c_str());
            at = end + 2;
        }
        if (f->headers != nullptr) curl_easy_setopt(e, CURLOPT_HTTPHEADER, f->headers);
    }
    curl_multi_add_handle(f->multi, e);
    Drive(f, 0);
    // A transfer that failed after some body arrived still gets a handle; its bytes can be read
    // first and the error follows.
    if (f->done && f->result != CURLE_OK && f->Waiting() == 0) {
        const DWORD error = ErrorOf(f->result);
        delete f;
        SetLastError(error);
        return nullptr;
    }
    return f;
}

BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD, DWORD_PTR) {
    UrlFile* f = AsFile(hFile);
    if (f == nullptr || lpdwNumberOfBytesAvailable == nullptr) {
        SetLastError(f == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Returns with at least one byte waiting or with the transfer ended, so zero bytes with TRUE
    // means the body was read to its end.
    Drive(f, 1);
    *lpdwNumberOfBytesAvailable = static_cast<DWORD>(f->Waiting());
    if (f->Waiting() == 0 && f->done && f->result != CURLE_OK) {
        SetLastError(ErrorOf(f->result));
        return FALSE;
    }
    return TRUE;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead) {
    UrlFile* f = AsFile(hFile);
    if (f == nullptr || lpdwNumberOfBytesRead == nullptr || (lpBuffer == nullptr && dwNumberOfBytesToRead > 0)) {
        SetLastError(f == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpdwNumberOfBytesRead = 0;
    DWORD done = 0;
    while (done < dwNumberOfBytesToRead) {
        // Ask for what fits the buffer; a larger read comes in turns.
        const size_t want = std::min<size_t>(dwNumberOfBytesToRead - done, kBufferLimit);
        // Comes back short only when the transfer has ended. A read of 600000 bytes asks for
        // 262144, 262144 and 75712.
        Drive(f, want);
        const size_t n = std::min<size_t>(want, f->Waiting());
        if (n == 0) break;
        std::memcpy(static_cast<char*>(lpBuffer) + done, f->buffer.data() + f->readAt, n);
        f->readAt += n;
        done += static_cast<DWORD>(n);
        if (f->done && f->Waiting() == 0) break;
    }
    *lpdwNumberOfBytesRead = done;
    // Bytes gathered before a failure are delivered as a success; the next call, finding nothing
    // left, reports the error.
    if (done == 0 && dwNumberOfBytesToRead > 0 && f->done && f->result != CURLE_OK) {
        SetLastError(ErrorOf(f->result));
        return FALSE;
    }
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet) {
    if (UrlFile* f = AsFile(hInternet)) {
        delete f;
        return TRUE;
    }
    // Open files hold no link to their session, so a session may be closed before them.
    if (Session* s = AsSession(hInternet)) {
        s->magic = 0;
        delete s;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
