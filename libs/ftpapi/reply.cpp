// Replies on a client's control connection: lines assembled from arbitrary
// pieces, single- and multi-line replies told apart, each final reply told
// once (a transfer's only when its data connection has closed too), the
// greeting kept and PASV answers read.
#include "ftp.h"

#include <cstdio>
#include <cstring>

namespace ftp {

int ReplyCode(const char* line, int length) {
    if (length < 5) return 0;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

namespace {

// One number of a PASV reply, ended by a comma, a CR or the end. With
// `skipOther` characters that are not digits are passed over. False for more
// than three digits or a value above 255.
bool PasvNumber(const char*& p, bool skipOther, int* value) {
    int digits = 0;
    int v = 0;
    while (*p && *p != ',' && *p != '\r') {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 3) return false;
            v = v * 10 + (*p - '0');
        } else if (!skipOther) {
            return false;
        }
        ++p;
    }
    if (*p == ',') ++p;
    if (digits == 0 || v > 255) return false;
    *value = v;
    return true;
}

}  // namespace

bool ParsePasv(const char* text, ULONG* address, int* port) {
    const char* p = text;
    while (*p && (*p < '0' || *p > '9')) ++p;
    BYTE bytes[4];
    for (BYTE& b : bytes) {
        int v;
        if (!PasvNumber(p, false, &v)) return false;
        b = static_cast<BYTE>(v);
    }
    int high, low;
    if (!PasvNumber(p, true, &high) || !PasvNumber(p, true, &low)) return false;
    std::memcpy(address, bytes, 4);
    *port = high * 256 + low;
    return true;
}

namespace {

// The PASV answer: only its port is taken. The data connection always goes
// to the control connection's peer, so a server cannot aim it elsewhere.
void TakePasv(FTP_SESSION* s, int code) {
    ULONG announced = 0;
    int port = 0;
    if (!ParsePasv(s->reply + 3, &announced, &port)) return;
    s->dataPort = port;
    if (announced != s->peerAddress) {
        in_addr a;
        a.s_addr = announced;
        char text[96];
        std::snprintf(text, sizeof text, "PASV named host %s; the data connection goes to the server.\r\n",
                      inet_ntoa(a));
        LogText(s, text);
    }
    if (code >= 200 && code <= 299) s->flags |= FTPF_PASVARMED;
}

}  // namespace

void OnControlRead(HWND window, SOCKET sock) {
    if (WSAIsBlocking()) {
        PostMessageA(window, WM_FTP_CONTROL, static_cast<WPARAM>(sock), WSAMAKESELECTREPLY(FD_READ, 0));
        return;
    }
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    Locked s(h);
    if (!s || s->control != sock) return;
    int space = MakeReplyRoom(s.get());
    int n = recv(sock, s->reply + s->replyCount, space, 0);
    if (n == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) Notify(h, s->task, s->current, -error);
        s->reply[s->replyCount] = 0;
        return;
    }
    if (n > 0) ScanReplies(h, s.get(), n);
}

int MakeReplyRoom(FTP_SESSION* s) {
    // One byte always stays free for the end mark.
    constexpr int kText = kReplyBuffer - 1;
    if (s->replyCount >= kText) {
        LogText(s, s->reply);
        // The partial line moves to the start so its code is still read; a
        // single line as long as the buffer is dropped.
        int partial = s->replyCount - s->lineStart;
        if (partial > 0 && partial < kText) {
            std::memmove(s->reply, s->reply + s->lineStart, static_cast<std::size_t>(partial));
            s->replyCount = partial;
        } else {
            s->replyCount = 0;
        }
        s->lineStart = 0;
        s->reply[s->replyCount] = 0;
    }
    return kText - s->replyCount;
}

void ScanReplies(HGLOBAL h, FTP_SESSION* s, int n) {
    FTP_TASK* task = s->task;
    int from = s->replyCount;
    s->replyCount += n;
    s->reply[s->replyCount] = 0;
    for (int i = from; i < s->replyCount; ++i) {
        if (s->reply[i] != '\n') continue;
        const char* line = s->reply + s->lineStart;
        int length = i - s->lineStart + 1;
        int code = ReplyCode(line, length);
        if (code == 0) {
            s->lineStart = i + 1;
            continue;
        }
        if (s->pendingCode == 0 || !(s->flags & FTPF_REPLYDUE)) s->pendingCode = code;
        if (line[3] == '-') {
            s->lineStart = i + 1;
            continue;
        }
        if (code != s->pendingCode) {
            Notify(h, task, s->current, FTPERR_MULTILINE);
            return;
        }
        if (!(s->flags & FTPF_REPLYDUE)) {
            Notify(h, task, FTPEV_UNSOLICITED, code);
        } else if (code >= 400 && code <= 499 && (s->flags & FTPF_SENDING)) {
            if (auto* d = s->data ? static_cast<FTP_DATA*>(GlobalLock(s->data)) : nullptr) {
                if (d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
                d->file = INVALID_HANDLE_VALUE;
                GlobalUnlock(s->data);
                KickSends();
            }
            Notify(h, task, s->current, code);
        } else if ((s->flags & FTPF_PRELIM) && !(s->flags & FTPF_DATADONE)) {
            // The data connection's close tells this reply.
        } else {
            if (s->current == FTPC_PASV && s->reply[0] != '5') TakePasv(s, code);
            if (s->current == kCurrentGreeting) {
                std::strncpy(s->greeting, s->reply, kReplyBuffer - 1);
                s->greeting[kReplyBuffer - 1] = 0;
            }
            // A 226 waits for its data connection's close, but only while
            // there is a data connection to wait for.
            bool transfer = s->dataSocket != INVALID_SOCKET || (task && task->listenSocket != INVALID_SOCKET);
            if (!(code == 226 && !(s->flags & FTPF_DATADONE) && transfer)) Notify(h, task, s->current, code);
        }
        if (code >= 100 && code <= 199) {
            if (!(s->flags & FTPF_DATADONE)) s->flags |= FTPF_PRELIM;
            s->pendingCode = 0;
        } else {
            s->flags &= ~FTPF_REPLYDUE;
        }
        s->lineStart = i + 1;
    }
}

void FeedReply(HGLOBAL h, const char* data, int n) {
    Locked s(h);
    if (!s) return;
    while (n > 0) {
        int space = MakeReplyRoom(s.get());
        int take = n < space ? n : space;
        std::memcpy(s->reply + s->replyCount, data, static_cast<std::size_t>(take));
        ScanReplies(h, s.get(), take);
        data += take;
        n -= take;
    }
}

}  // namespace ftp

using namespace ftp;

FTPAPI int WINAPI TVFTPReply(int session, LPSTR buffer) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    if (!buffer) return 0;
    int n = s->replyCount < kReplyBuffer - 1 ? s->replyCount : kReplyBuffer - 1;
    std::memcpy(buffer, s->reply, static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

FTPAPI int WINAPI TVFTPGreetingEx(int session, LPSTR buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    Locked s(session);
    if (!s) return 0;
    if (buffer && size > 0 && s->greeting[0]) {
        std::size_t length = std::strlen(s->greeting);
        if (length > 4) std::strncpy(buffer, s->greeting + 4, static_cast<std::size_t>(size));
        buffer[size - 1] = 0;
    }
    s->dialect = std::strstr(s->greeting, "IBM MVS") ? FTP_DIALECT_MVS : -1;
    return buffer && size > 0 ? static_cast<int>(std::strlen(buffer)) : 0;
}

FTPAPI int WINAPI TVFTPGreeting(int session, LPSTR buffer) { return TVFTPGreetingEx(session, buffer, 128); }

FTPAPI int WINAPI TVPassLog(int session, HWND log) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    s->logWindow = log;
    return FTP_OK;
}
