// The server side: receivers, server sessions, command lines in and replies
// out, and data connections to the client.
#include "ftp.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace ftp {

namespace {

// QueueOwnReply reads the number with atoi and takes the text from offset 4, so these strings need
// a three-digit code and exactly one separator.
constexpr char kNotImplemented[] = "502 Command not implemented";
constexpr char kTooLong[] = "500 Command line too long.";

struct Word {
    const char* name;
    int code;
};

// The X forms share the code of their plain forms: XCWD and CWD both give 6. Names have at most
// four letters because TVFTPCommandCode compares no more than that.
constexpr Word kWords[] = {
    {"ABOR", 1},  {"ACCT", 2},  {"ALLO", 3},  {"APPE", 4},  {"CDUP", 5},  {"CWD", 6},   {"DELE", 7},
    {"HELP", 8},  {"LIST", 9},  {"MKD", 10},  {"MODE", 11}, {"NLST", 12}, {"NOOP", 13}, {"PASS", 14},
    {"PASV", 15}, {"PORT", 16}, {"PWD", 17},  {"QUIT", 18}, {"REIN", 19}, {"REST", 20}, {"RETR", 21},
    {"RMD", 22},  {"RNFR", 23}, {"RNTO", 24}, {"SITE", 25}, {"SMNT", 26}, {"STAT", 27}, {"STOR", 28},
    {"STOU", 29}, {"STRU", 30}, {"SYST", 31}, {"TYPE", 32}, {"USER", 33}, {"XCWD", 6},  {"XMKD", 10},
    {"XPWD", 17}, {"XRMD", 22},
};


// The reply text as lines "code-text" / "code text", or -14 when it does
// not fit the reply buffer behind what is still unsent.
int BuildReply(FTP_SESSION* s, int code, LPCSTR text) {
    // Code 220 with the text "a\r\nb" becomes "220-a\r\n220 b\r\n". The return value is the number
    // of bytes that were already waiting: 0 tells the caller that it must start the sending
    // itself, more than 0 that sending is already under way.
    std::string out;
    const char* p = text;
    while (*p) {
        const char* lf = std::strchr(p, '\n');
        std::string line = lf ? std::string(p, static_cast<std::size_t>(lf - p)) : std::string(p);
        char head[16];
        std::snprintf(head, sizeof head, "%d ", code);
        std::string outLine = head + line;
        // A newline at the very end of the text opens no further line, so the last line keeps the
        // blank that marks the end of a reply.
        bool more = lf && lf[1];
        if (more && outLine.size() > 3) outLine[3] = '-';
        out += outLine;
        out += lf ? "\n" : "\r\n";
        if (!lf) break;
        p = lf + 1;
    }
    // Unsent bytes of an earlier reply stay in front: replies to pipelined
    // commands go out in order.
    int unsent = s->replyLeft;
    // The size is checked before a byte is moved, so a refused reply leaves the waiting ones
    // intact.
    if (unsent + static_cast<int>(out.size()) > kReplyBuffer) return FTPERR_ARGUMENT;
    // On a server session replyCount is the offset of the first unsent byte and replyLeft the
    // number still to go. The rest moves to the front, with memmove because the ranges can
    // overlap, and the offset restarts at 0.
    std::memmove(s->reply, s->reply + s->replyCount, static_cast<std::size_t>(unsent));
    std::memcpy(s->reply + unsent, out.data(), out.size());
    s->replyCount = 0;
    s->replyLeft = unsent + static_cast<int>(out.size());
    s->pendingCode = code;
    return unsent;
}

// Sends what it can of the reply; false on a send error (reported).
bool SendReplyBytes(HGLOBAL h, FTP_SESSION* s, bool* blocked) {
    *blocked = false;
    // send may take only part of the bytes, so the offset advances by what was accepted. When the
    // socket would block, both counters stay as they are and a later call resumes at the same
    // byte.
    while (s->replyLeft > 0) {
        int n = send(s->control, s->reply + s->replyCount, s->replyLeft, 0);
        if (n == SOCKET_ERROR) {
            int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                *blocked = true;
                return true;
            }
            // The queue is emptied and the socket marked invalid before the error is reported, so
            // a send message still in the queue finds nothing to do in OnSendReply.
            s->replyLeft = 0;
            closesocket(s->control);
            s->control = INVALID_SOCKET;
            Notify(h, s->task, s->current, -error);
            return false;
        }
        s->replyCount += n;
        s->replyLeft -= n;
    }
    return true;
}

void OnSendReply(HGLOBAL h) {
    Locked s(h);
    // Both the posted message and FD_WRITE lead here. With nothing left to send there is no event,
    // and replies queued together are reported by one FTPEV_REPLYSENT.
    if (!s || s->control == INVALID_SOCKET || s->replyLeft <= 0) return;
    bool blocked;
    if (!SendReplyBytes(h, s.get(), &blocked)) return;
    if (blocked) {
        s->sendBlocked = TRUE;  // FD_WRITE goes on with it
        return;
    }
    Notify(h, s->task, FTPEV_REPLYSENT, 0);
}

// The library's own answers go out through the reply buffer, in their turn
// behind the program's replies to earlier lines.
void QueueOwnReply(HGLOBAL h, FTP_SESSION* s, const char* line) {
    // BuildReply overwrites pendingCode, so the value from before is put back and the library's
    // own answer does not replace the program's code.
    int code = s->pendingCode;
    int before = BuildReply(s, std::atoi(line), line + 4);
    s->pendingCode = code;
    if (before == 0) PostMessageA(s->task->taskWindow, WM_FTPS_SENDREPLY, 0, reinterpret_cast<LPARAM>(h));
}

void OnAccept(SOCKET listener) {
    FTP_TASK* task = FindReceiverBySocket(listener);
    if (!task) return;
    ULONG peer = 0;
    SOCKET sock = Accept(task->taskWindow, WM_FTPS_CONTROL, listener, true, &peer);
    // Seen as an int, INVALID_SOCKET is -1, so one test covers it and negative error codes.
    if (static_cast<int>(sock) < 0) return;
    HGLOBAL h = NewSession();
    if (!h) {
        closesocket(sock);
        return;
    }
    {
        Locked s(h);
        s->control = sock;
        s->task = task;
        sockaddr_in a{};
        int len = sizeof a;
        getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len);
        s->peerAddress = a.sin_addr.s_addr;
        std::strncpy(s->peerHost, inet_ntoa(a.sin_addr), sizeof s->peerHost - 1);
        s->controlPort = ntohs(a.sin_port);
        // Until the client names another port, FTP's default data port on its side is the one its
        // control connection comes from.
        s->dataPort = s->controlPort;
        s->binary = 0;
    }
    Notify(h, task, FTPEV_CONNECTED, 0);
}

// Takes the first complete line out of the inbox into the command line.
bool TakeLine(FTP_SESSION* s) {
    char* lf = static_cast<char*>(std::memchr(s->nextLine, '\n', static_cast<std::size_t>(s->nextLength)));
    if (!lf) return false;
    int length = static_cast<int>(lf - s->nextLine);
    // Counted before the CR is trimmed, so CR and LF both leave the inbox. With "PWD\r\nNOOP\r\n"
    // `taken` is 5, the command line becomes "PWD" with length 3, and 6 bytes stay for the next
    // turn.
    int taken = length + 1;
    if (length > 0 && s->nextLine[length - 1] == '\r') --length;
    std::memcpy(s->commandLine, s->nextLine, static_cast<std::size_t>(length));
    s->commandLine[length] = 0;
    s->commandDone = length;
    std::memmove(s->nextLine, s->nextLine + taken, static_cast<std::size_t>(s->nextLength - taken));
    s->nextLength -= taken;
    return true;
}

bool HasLine(const FTP_SESSION* s) {
    return std::memchr(s->nextLine, '\n', static_cast<std::size_t>(s->nextLength)) != nullptr;
}

// Takes the next complete line of the inbox and hands it on; 0 when none
// was complete, else the line's code (-1 for one the library answered).
int StepLine(HGLOBAL h, FTP_SESSION* s, HWND window, SOCKET sock) {
    // The rest of an overlong line is thrown away up to its newline, over as many reads as it
    // takes. Otherwise its tail would be read as a new command.
    if (s->discarding) {
        char* lf = static_cast<char*>(std::memchr(s->nextLine, '\n', static_cast<std::size_t>(s->nextLength)));
        if (!lf) {
            s->nextLength = 0;
            return 0;
        }
        int drop = static_cast<int>(lf - s->nextLine) + 1;
        std::memmove(s->nextLine, s->nextLine + drop, static_cast<std::size_t>(s->nextLength - drop));
        s->nextLength -= drop;
        s->discarding = FALSE;
    }
    if (TakeLine(s)) {
        int code = TVFTPCommandCode(s->commandLine);
        // Set before the program is told, because TVFTPOpenDataSender takes the command of its
        // data connection from here.
        s->current = code;
        if (code > 0)
            Notify(h, s->task, code, FTPS_COMMAND);
        else
            QueueOwnReply(h, s, kNotImplemented);
        // One line per turn: the program reads this line's argument before
        // the next line takes its place.
        if (HasLine(s))
            PostMessageA(window, WM_FTPS_CONTROL, static_cast<WPARAM>(sock), WSAMAKESELECTREPLY(FD_READ, 0));
        return code > 0 ? code : -1;
    }
    // A full inbox without a newline can never complete a line. It is answered once, emptied, and
    // the remainder is left to the discarding branch above.
    if (s->nextLength >= kCommandLine) {
        QueueOwnReply(h, s, kTooLong);
        s->nextLength = 0;
        s->discarding = TRUE;
    }
    return 0;
}

void OnCommandRead(HWND window, SOCKET sock) {
    // Winsock refuses most calls while a blocking one is in progress, so the event is put back in
    // the queue and tried again later.
    if (WSAIsBlocking()) {
        PostMessageA(window, WM_FTPS_CONTROL, static_cast<WPARAM>(sock), WSAMAKESELECTREPLY(FD_READ, 0));
        return;
    }
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    Locked s(h);
    if (!s || s->control != sock) return;
    // With a line already waiting, recv is skipped; this is how the FD_READ that StepLine posts to
    // itself gets served. A full inbox skips it too, as a recv with no room would return 0 and
    // look like a close.
    if (!HasLine(s.get()) && s->nextLength < kCommandLine) {
        int n = recv(sock, s->nextLine + s->nextLength, kCommandLine - s->nextLength, 0);
        if (n == SOCKET_ERROR) {
            int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK) Notify(h, s->task, s->current, -error);
            return;
        }
        if (n <= 0) return;
        s->nextLength += n;
    }
    StepLine(h, s.get(), window, sock);
}

// The session is detached from its socket and its data connection closed before the program hears
// of the close. The session is freed after that event, and the socket itself is closed last.
void OnCommandClose(SOCKET sock) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) {
        closesocket(sock);
        return;
    }
    FTP_TASK* task;
    {
        Locked s(h);
        if (s->control != sock) return;
        s->control = INVALID_SOCKET;
        task = s->task;
        CloseDataConnection(s.get());
    }
    Notify(h, task, FTPEV_CLOSED, 0);
    FreeSession(h);
    closesocket(sock);
}

void OnDataConnect(SOCKET sock, int error) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    Locked s(h);
    if (!s || !s->data) return;
    auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data));
    if (!d) return;
    // Copied while the record is locked, because `d` must not be used after GlobalUnlock.
    int command = d->command;
    if (error) {
        closesocket(sock);
        // Both the record and the session forget the failed socket, so neither keeps a handle that
        // the system may give out again.
        d->socket = INVALID_SOCKET;
        s->dataSocket = INVALID_SOCKET;
    } else {
        d->connected = TRUE;
    }
    GlobalUnlock(s->data);
    Notify(h, s->task, command, error ? FTPERR_CONNECT : FTPS_DATAOPEN);
    if (!error) KickSends();
}

bool WriteHeld(FTP_DATA* d, int n, const BYTE* p) {
    if (d->file == INVALID_HANDLE_VALUE) return true;  // nobody wants the bytes
    // lastByte is handed to WriteText by address so that text conversion can carry on from one
    // received block to the next.
    int r = d->binary ? WriteBinary(d->file, p, n) : WriteText(d->file, p, n, &d->lastByte);
    if (r >= 0) return true;
    // Once the file is closed, later blocks take the early return above: the connection is still
    // drained, and the failure is reported only once.
    CloseHandle(d->file);
    d->file = INVALID_HANDLE_VALUE;
    return false;
}

// Receives once into the data area and writes it; false when the write failed.
int ReceiveInto(FTP_DATA* d, SOCKET sock, bool* failed) {
    // The result is recv's own, so 0 and SOCKET_ERROR both end a caller's drain loop. `failed` is
    // only ever set here, never cleared, so a failure in one block survives the blocks after it.
    int n = recv(sock, reinterpret_cast<char*>(d->Area()), d->capacity, 0);
    if (n > 0 && !WriteHeld(d, n, d->Area())) *failed = true;
    return n;
}

void OnDataRead(SOCKET sock) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    Locked s(h);
    if (!s || !s->data || s->dataSocket != sock) return;
    auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data));
    if (!d) return;
    bool failed = false;
    int n = ReceiveInto(d, sock, &failed);
    int command = d->command;
    GlobalUnlock(s->data);
    if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) Notify(h, s->task, command, -WSAGetLastError());
    if (failed) Notify(h, s->task, command, FTPERR_FILE);
}

void OnDataClose(SOCKET sock) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) {
        closesocket(sock);
        return;
    }
    Locked s(h);
    if (!s || s->dataSocket != sock) return;
    // Only a fallback. The record's command is preferred, because `current` may have moved on to a
    // later command since the connection was opened.
    int command = s->current;
    if (s->data) {
        if (auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data))) {
            command = d->command;
            bool failed = false;
            // Received bytes can still be waiting when FD_CLOSE arrives, so the socket is read
            // until it gives no more; the end of a file would be lost otherwise.
            while (ReceiveInto(d, sock, &failed) > 0) {
            }
            if (failed) Notify(h, s->task, command, FTPERR_FILE);
            GlobalUnlock(s->data);
        }
    }
    // The socket closes below, after the record is gone.
    s->dataSocket = INVALID_SOCKET;
    CloseDataConnection(s.get());
    // The event names the command that opened the connection, while `current` tells whether an
    // ABOR has come in since; that decides between aborted and done.
    Notify(h, s->task, command, s->current == FTPC_ABOR ? FTPS_DATAABORT : FTPS_DATADONE);
    closesocket(sock);
}

}  // namespace

// Runs bytes through the same inbox and StepLine as OnCommandRead, but without a socket.
// "PWD\r\nXYZ\r\n" stores 17 and then -1 and returns 2. Lines beyond maxCodes are still handled,
// only their codes are not stored.
int FeedCommandBytes(HGLOBAL h, const char* data, int n, int* codes, int maxCodes) {
    Locked s(h);
    if (!s) return 0;
    int taken = 0;
    for (;;) {
        // The space can be 0. StepLine then either takes a line out or empties the inbox, so the
        // loop always moves on.
        int space = kCommandLine - s->nextLength;
        int put = n < space ? n : space;
        if (put > 0) {
            std::memcpy(s->nextLine + s->nextLength, data, static_cast<std::size_t>(put));
            s->nextLength += put;
            data += put;
            n -= put;
        }
        int code = StepLine(h, s.get(), nullptr, INVALID_SOCKET);
        if (code != 0 && taken < maxCodes) codes[taken++] = code;
        if (code == 0 && n == 0) return taken;
        // A full inbox without a line end is dropped by StepLine; go on.
    }
}

// Sends each window message to its handler. For WM_FTPS_SENDREPLY lParam is a session handle and
// not a select event, so `event` has no meaning in that case.
void OnServerEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SOCKET sock = static_cast<SOCKET>(wParam);
    int event = WSAGETSELECTEVENT(lParam);
    switch (message) {
    case WM_FTPS_LISTEN:
        if (event == FD_ACCEPT) OnAccept(sock);
        return;
    case WM_FTPS_SENDREPLY:
        OnSendReply(reinterpret_cast<HGLOBAL>(lParam));
        return;
    case WM_FTPS_CONTROL:
        if (event == FD_READ) OnCommandRead(window, sock);
        if (event == FD_CLOSE) OnCommandClose(sock);
        if (event == FD_WRITE) {
            HGLOBAL h = FindBySocket(sock);
            bool resume = false;
            if (h) {
                Locked s(h);
                resume = s && s->control == sock && s->sendBlocked;
                if (resume) s->sendBlocked = FALSE;
            }
            // FD_WRITE also arrives when a connection is new and nothing waits, so only a reply
            // that was really stopped is resumed. The flag is cleared first, because OnSendReply
            // may set it again.
            if (resume) OnSendReply(h);
        }
        return;
    case WM_FTPS_DATA:
        if (event == FD_CONNECT) OnDataConnect(sock, WSAGETSELECTERROR(lParam));
        if (event == FD_READ) OnDataRead(sock);
        if (event == FD_CLOSE) OnDataClose(sock);
        if (event == FD_WRITE) {
            HGLOBAL h = FindBySocket(sock);
            if (!h) return;
            Locked s(h);
            if (s && s->data) {
                if (auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data))) {
                    // Cleared before KickSends runs, so that this connection no longer counts as
                    // blocked when sending is tried again.
                    d->sendBlocked = FALSE;
                    GlobalUnlock(s->data);
                }
            }
            KickSends();
        }
        return;
    default:
        return;
    }
}

}  // namespace ftp

using namespace ftp;

// The window comes first because the listening socket needs it for its events. Each failure undoes
// what was set up before it. Accept events wait in this thread's message queue, so the task may be
// filled in after listening has begun.
FTPAPI int WINAPI TVFTPOpenReceiver(HWND notify, UINT message, int port) {
    HWND window = CreateTaskWindow(notify);
    if (!window) return FTPERR_WINDOW;
    FTP_TASK* task = NewTask();
    if (!task) {
        DestroyWindow(window);
        return FTPERR_HANDLE;
    }
    SOCKET sock = ListenAny(window, WM_FTPS_LISTEN, port);
    if (static_cast<int>(sock) < 0) {
        FreeTask(task);
        DestroyWindow(window);
        return FTPERR_LISTEN;
    }
    task->notifyWindow = notify;
    task->taskWindow = window;
    task->notifyMessage = message;
    task->listenSocket = sock;
    task->port = static_cast<WORD>(port);
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPCloseReceiver(int port) {
    FTP_TASK* task = FindReceiverByPort(port);
    if (!task) return FTPERR_LISTEN;
    // Listening ends and the window goes first, so no new session can join while the existing ones
    // are removed.
    closesocket(task->listenSocket);
    task->listenSocket = INVALID_SOCKET;
    DestroyWindow(task->taskWindow);
    for (;;) {
        // Each pass looks for one session of this task and then starts again from the head of the
        // list, because freeing a session makes a saved position in it unreliable.
        HGLOBAL found = nullptr;
        for (HGLOBAL h = FirstSession(); h;) {
            Locked s(h);
            if (s && s->task == task) {
                found = h;
                break;
            }
            h = s ? s->next : nullptr;
            if (h && !IsSession(h)) break;
        }
        if (!found) break;
        SOCKET control;
        {
            Locked s(found);
            CloseDataConnection(s.get());
            // Copied out because the session is gone by the time the socket is closed.
            control = s->control;
        }
        FreeSession(found);
        if (control != INVALID_SOCKET) closesocket(control);
    }
    // Freed last, since the sessions point to the task until they are gone themselves.
    FreeTask(task);
    return FTP_OK;
}

// Only the first word counts and case does not matter: "retr a.txt" gives 21. Null, an empty line,
// a leading blank and an unknown word all give 0, which StepLine answers with a 502.
FTPAPI int WINAPI TVFTPCommandCode(LPCSTR line) {
    if (!line) return 0;
    char word[5] = {};
    int n = 0;
    while (n < 4 && line[n] && line[n] != ' ' && line[n] != '\r' && line[n] != '\n') {
        word[n] = line[n];
        ++n;
    }
    if (n == 0 || word[0] < 'A' || word[0] > 'x') return 0;
    for (const Word& w : kWords)
        if (!lstrcmpiA(word, w.name)) return w.code;
    return 0;
}

// Everything behind the first blank is the argument, later blanks included: "CWD /a b" gives "/a
// b". A command without one gives an empty string and still FTP_OK. No size is passed, so the
// caller must provide room; kCommandLine bytes are enough for a line taken by TakeLine.
FTPAPI int WINAPI TVFTPCommandArg(int session, LPSTR buffer) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    if (!buffer) return FTP_OK;
    buffer[0] = 0;
    const char* blank = std::strchr(s->commandLine, ' ');
    if (!blank) return FTP_OK;
    std::size_t n = std::strcspn(blank + 1, "\r");
    std::memcpy(buffer, blank + 1, n);
    buffer[n] = 0;
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPSendReply(int session, int code, LPCSTR text, LPARAM) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    // Recorded even when there is no text; such a call sets the code and sends nothing.
    s->pendingCode = code;
    if (!text || !text[0]) return FTP_OK;
    int before = BuildReply(s.get(), code, text);
    if (before < 0) return before;
    // A reply already on its way carries this one behind it.
    if (before > 0) return FTP_OK;
    // The sending itself happens when the task window handles this message, so success here means
    // queued, not sent.
    if (!PostMessageA(s->task->taskWindow, WM_FTPS_SENDREPLY, 0, reinterpret_cast<LPARAM>(s.handle())))
        return FTPERR_POST;
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPBlockingSendReply(int session, int code, LPCSTR text, LPARAM) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(session));
    {
        Locked s(session);
        if (!s) return FTPERR_HANDLE;
        s->pendingCode = code;
        if (!text || !text[0]) return FTP_OK;
        // Only a refusal matters here. Bytes of earlier replies need no special case, because the
        // loop below sends them first and this reply after them.
        if (int r = BuildReply(s.get(), code, text); r < 0) return r;
    }
    for (;;) {
        bool blocked;
        {
            Locked s(h);
            // Looked up anew on every turn, as a message dispatched below may have closed the
            // session. FTP_OK therefore means that the queue was sent or the connection has ended;
            // a send error has already been reported by SendReplyBytes.
            if (!s || s->control == INVALID_SOCKET) return FTP_OK;
            if (!SendReplyBytes(h, s.get(), &blocked) || !blocked) return FTP_OK;
        }
        MSG m;
        // The lock is released before messages are dispatched, so handlers can work on this
        // session meanwhile. With no message waiting, the short sleep keeps the loop from using up
        // the processor.
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        } else {
            Sleep(1);
        }
    }
}

// "10,0,0,1,4,1" gives 4 * 256 + 1 = 1025. The first four numbers are checked but not returned,
// and text behind the sixth is not looked at. At most three digits are read per number, so `v`
// cannot overflow before the test against 255.
FTPAPI int WINAPI TVFTPParsePort(LPCSTR text) {
    if (!text) return FTPERR_ARGUMENT;
    int numbers[6];
    const char* p = text;
    for (int i = 0; i < 6; ++i) {
        int digits = 0, v = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 3) return FTPERR_ARGUMENT;
            v = v * 10 + (*p++ - '0');
        }
        if (digits == 0 || v > 255) return FTPERR_ARGUMENT;
        numbers[i] = v;
        if (i < 5) {
            if (*p != ',') return FTPERR_ARGUMENT;
            ++p;
        }
    }
    return numbers[4] * 256 + numbers[5];
}

FTPAPI int WINAPI TVFTPSetDataPort(int session, LPCSTR text) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    int port = TVFTPParsePort(text);
    // A refused text, null included, leaves the port used so far in place.
    if (port < 0) return port;
    s->dataPort = port;
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPOpenDataSender(int session) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    // A session has one data connection at a time, so an earlier one is closed before its record
    // is replaced.
    if (s->data) CloseDataConnection(s.get());
    s->data = NewData(s->dataSize > 0 ? s->dataSize : 4096);
    if (!s->data) return FTPERR_HANDLE;
    auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data));
    d->task = s->task;
    d->session = s.handle();
    // Data events report this copy, so they still name the right command after a newer one has
    // changed `current`.
    d->command = s->current;
    d->binary = s->binary;
    // Decides which of the two buffer sizes below is the session's dataSize; the other is 4096.
    // The local port is the one below the control port, as FTP defines it: 20 for a server on 21.
    bool sends = s->current == FTPC_RETR || s->current == FTPC_NLST || s->current == FTPC_LIST;
    // The data connection always goes to the client's own address; the
    // address in a PORT argument is not used.
    SOCKET sock = ConnectNonBlocking(s->task->taskWindow, WM_FTPS_DATA, htonl(INADDR_ANY), s->task->port - 1,
                                     s->peerAddress, s->dataPort, sends ? s->dataSize : 4096,
                                     sends ? 4096 : s->dataSize, FD_READ | FD_WRITE | FD_CLOSE);
    if (static_cast<int>(sock) < 0) {
        GlobalUnlock(s->data);
        GlobalFree(s->data);
        s->data = nullptr;
        return FTPERR_CONNECT;
    }
    d->socket = sock;
    // The connect is still under way when this returns. OnDataConnect sets the flag and reports
    // FTPS_DATAOPEN, or FTPERR_CONNECT when it fails.
    d->connected = FALSE;
    GlobalUnlock(s->data);
    s->dataSocket = sock;
    return FTP_OK;
}
