// Command lines: building, queuing and sending them on the control
// connection, one export per command, and the urgent ABOR.
#include "ftp.h"

#include <cstdio>
#include <cstring>

namespace ftp {

// BuildLine looks the word up by command index, so the order must match the FTPC_ numbers. The
// empty last word belongs to the quoted command, whose argument is the whole line.
const char* const kCommandWords[35] = {
    "",     "ABOR", "ACCT", "ALLO", "APPE", "CDUP", "CWD",  "DELE", "HELP", "LIST", "MKD",  "MODE",
    "NLST", "NOOP", "PASS", "PASV", "PORT", "PWD",  "QUIT", "REIN", "REST", "RETR", "RMD",  "RNFR",
    "RNTO", "SITE", "SMNT", "STAT", "STOR", "STOU", "STRU", "SYST", "TYPE", "USER", ""};

namespace {

// The command line for an index and argument, or -14 when it cannot be one
// line: a CR or LF in the argument would start another command on the
// server, and the line (CR LF included) must fit the 512-byte field.
int BuildLine(int index, LPCSTR argument, char* out) {
    if (index < 1 || index > FTPC_QUOTE) return FTPERR_ARGUMENT;
    bool hasArgument = argument && argument[0];
    if (index == FTPC_QUOTE && !hasArgument) return FTPERR_ARGUMENT;
    if (hasArgument && std::strpbrk(argument, "\r\n")) return FTPERR_ARGUMENT;
    // Counts the word, CR LF, the argument and the space between: RETR with a.txt needs 4 + 2 + 5
    // + 1 = 12 bytes. A quoted line has neither word nor space, so NOOP as its argument needs 6.
    std::size_t need = std::strlen(kCommandWords[index]) + 2;
    if (hasArgument) need += std::strlen(argument) + (index == FTPC_QUOTE ? 0 : 1);
    if (need > static_cast<std::size_t>(kCommandLine)) return FTPERR_ARGUMENT;
    // After the check above snprintf cannot cut the line, so n is exactly the number of bytes to
    // send, without the ending zero.
    int n;
    if (!hasArgument)
        n = std::snprintf(out, kCommandLine + 1, "%s\r\n", kCommandWords[index]);
    else if (index == FTPC_QUOTE)
        n = std::snprintf(out, kCommandLine + 1, "%s\r\n", argument);
    else
        n = std::snprintf(out, kCommandLine + 1, "%s %s\r\n", kCommandWords[index], argument);
    return n;
}

// Forgets the previous reply, so that an old pendingCode cannot be reported as the result of the
// command now starting.
void ResetReply(FTP_SESSION* s) {
    s->replyCount = 0;
    s->pendingCode = 0;
    s->lineStart = 0;
    s->reply[0] = 0;
}

// Index 1..34 with an argument (or none).
int Command(int session, int index, LPCSTR argument) { return TVFTPSendCommand(session, index, argument); }

// The six commands that move data: the data record first, and in passive
// mode the connection to the server's announced port.
int DataCommand(int session, int index, LPCSTR argument, UINT message) {
    char line[kCommandLine + 1];
    // The line is built here only to test it: a bad argument is refused before the data connection
    // is touched. TVFTPSendCommand builds it again for sending. STOU goes out without an argument,
    // so it has nothing to test.
    if (index != FTPC_STOU) {
        int n = BuildLine(index, argument, line);
        if (n < 0) return n;
    }
    {
        // The lock lasts for this block only, because TVFTPSendCommand takes its own lock on the
        // session.
        Locked s(session);
        if (!s) return FTPERR_HANDLE;
        if (PrepareData(s.get(), message) < 0) return FTPERR_HANDLE;
        if (s->flags & FTPF_PASVARMED) {
            // One passive announcement serves one transfer, so the flag is used up here. The
            // current command must be set before OpenPassiveData, which copies it into the data
            // record and picks the buffer direction from it.
            s->flags &= ~FTPF_PASVARMED;
            s->current = index;
            int r = OpenPassiveData(s.get(), message);
            if (r < 0) return r;
        }
    }
    return TVFTPSendCommand(session, index, index == FTPC_STOU ? nullptr : argument);
}

}  // namespace

// Each round takes a fresh lock, sends what the socket accepts and, once a line is complete, moves
// the queued line up. The notice that a line is out goes after the lock's scope, and the next
// round checks the session, its socket and the remaining bytes again before it goes on.
void OnSendCommand(HGLOBAL h) {
    FTP_TASK* task;
    int current;
    for (;;) {
        {
            Locked s(h);
            if (!s || s->control == INVALID_SOCKET || s->commandLeft <= 0) return;
            task = s->task;
            current = s->current;
            int n = send(s->control, s->commandLine + s->commandDone, s->commandLeft, 0);
            if (n == SOCKET_ERROR) {
                int error = WSAGetLastError();
                if (error == WSAEWOULDBLOCK) {
                    s->sendBlocked = TRUE;  // FD_WRITE goes on with it
                    return;
                }
                // A failed send gives up both the current line and the one queued behind it, so a
                // later call finds nothing left and returns.
                s->commandLeft = 0;
                s->nextLength = 0;
                Notify(h, task, current, -error);
                return;
            }
            // A send may take only part: of 12 bytes, 5 taken leave commandDone 5 and commandLeft
            // 7, and the loop tries the rest.
            s->commandDone += n;
            s->commandLeft -= n;
            if (s->commandLeft > 0) continue;
            // The line is out; one queued behind it goes next.
            if (s->nextLength > 0) {
                std::memcpy(s->commandLine, s->nextLine, static_cast<std::size_t>(s->nextLength) + 1);
                s->commandDone = 0;
                s->commandLeft = s->nextLength;
                s->nextLength = 0;
            }
        }
        Notify(h, task, FTPEV_CMDSENT, current);
    }
}

// Returns only when all bytes are out or a real error occurs, which comes back negated. A full
// socket buffer is waited out here rather than left to FD_WRITE.
int SendUrgent(SOCKET sock, const char* data, int length) {
    int done = 0;
    while (done < length) {
        int n = send(sock, data + done, length - done, MSG_OOB);
        if (n == SOCKET_ERROR) {
            int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK) return -error;
            MSG m;
            // Keeps the thread's messages moving during the wait, so window procedures can run
            // before this function returns.
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            } else {
                Sleep(1);
            }
            continue;
        }
        done += n;
    }
    return 0;
}

}  // namespace ftp

using namespace ftp;

// FTP_OK means the line is stored, not that it was sent: OnSendCommand does the sending once the
// task window gets the posted message. The line is built before anything in the session changes,
// so a refused argument leaves the session as it was.
FTPAPI int WINAPI TVFTPSendCommand(int session, int index, LPCSTR argument) {
    char line[kCommandLine + 1];
    int length = BuildLine(index, argument, line);
    if (length < 0) return length;
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    s->current = index;
    ResetReply(s.get());
    // A transfer that is under way but not finished is given up when a new command starts,
    // together with the port that may still be waiting for its connection.
    if ((s->flags & FTPF_PRELIM) && !(s->flags & FTPF_DATADONE)) {
        s->flags &= ~(FTPF_PRELIM | FTPF_DATADONE);
        if (s->task && s->task->listenSocket != INVALID_SOCKET) {
            closesocket(s->task->listenSocket);
            s->task->listenSocket = INVALID_SOCKET;
        }
        if (s->dataSocket != INVALID_SOCKET) {
            closesocket(s->dataSocket);
            s->dataSocket = INVALID_SOCKET;
            if (auto* d = s->data ? static_cast<FTP_DATA*>(GlobalLock(s->data)) : nullptr) {
                // The record holds its own copy of the socket; clearing it keeps a queued send job
                // from using the closed one.
                d->socket = INVALID_SOCKET;
                GlobalUnlock(s->data);
            }
        }
    }
    // Only a partly sent line counts. With 12 bytes, done 5 and left 7 must be finished first, or
    // the server would read two lines mixed together; done 12 and left 0 is over, and done 0 and
    // left 12 is replaced by the new line.
    bool inFlight = s->commandDone > 0 && s->commandLeft > 0;
    if (inFlight) {
        std::memcpy(s->nextLine, line, static_cast<std::size_t>(length) + 1);
        s->nextLength = length;
    } else {
        std::memcpy(s->commandLine, line, static_cast<std::size_t>(length) + 1);
        s->commandDone = 0;
        s->commandLeft = length;
        if (!PostMessageA(s->task->taskWindow, WM_FTP_SENDCMD, 0, reinterpret_cast<LPARAM>(s.handle())))
            return FTPERR_POST;
    }
    // While this flag is set, the ends of data connections keep the final code to themselves.
    s->flags |= FTPF_REPLYDUE;
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPAbort(int session) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    if (s->data) {
        auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data));
        if (!d) return FTPERR_HANDLE;
        // Only the file of an upload is closed here. Step takes the invalid handle as the end of
        // the job, so no further data is read from it.
        if ((s->flags & FTPF_SENDING) && d->file != INVALID_HANDLE_VALUE) {
            CloseHandle(d->file);
            d->file = INVALID_HANDLE_VALUE;
        }
        GlobalUnlock(s->data);
    }
    // A line still going out is left whole: the urgent ABOR goes beside it.
    ResetReply(s.get());
    s->flags |= FTPF_REPLYDUE;
    static const char kAbort[] = "ABOR\r\n";
    if (s->control != INVALID_SOCKET) SendUrgent(s->control, kAbort, 6);
    return FTP_OK;
}

// A null or empty text sends the bare command word, except with FTPC_QUOTE, where BuildLine
// refuses it.
#define FTP_TEXT_COMMAND(name, index) \
    FTPAPI int WINAPI name(int session, LPCSTR text) { return Command(session, index, text); }
#define FTP_PLAIN_COMMAND(name, index) \
    FTPAPI int WINAPI name(int session) { return Command(session, index, nullptr); }

FTP_TEXT_COMMAND(TVFTPAccount, FTPC_ACCT)
FTP_TEXT_COMMAND(TVFTPAllocate, FTPC_ALLO)
FTP_PLAIN_COMMAND(TVFTPChangeDirUp, FTPC_CDUP)
FTP_TEXT_COMMAND(TVFTPChangeDir, FTPC_CWD)
FTP_TEXT_COMMAND(TVFTPDelete, FTPC_DELE)
FTP_TEXT_COMMAND(TVFTPHelp, FTPC_HELP)
FTP_TEXT_COMMAND(TVFTPMakeDir, FTPC_MKD)
FTP_TEXT_COMMAND(TVFTPMode, FTPC_MODE)
FTP_PLAIN_COMMAND(TVFTPNoop, FTPC_NOOP)
FTP_TEXT_COMMAND(TVFTPPassword, FTPC_PASS)
FTP_TEXT_COMMAND(TVFTPPort, FTPC_PORT)
FTP_PLAIN_COMMAND(TVFTPPrintDir, FTPC_PWD)
FTP_PLAIN_COMMAND(TVFTPQuit, FTPC_QUIT)
FTP_PLAIN_COMMAND(TVFTPReinit, FTPC_REIN)
FTP_TEXT_COMMAND(TVFTPRestart, FTPC_REST)
FTP_TEXT_COMMAND(TVFTPRemoveDir, FTPC_RMD)
FTP_TEXT_COMMAND(TVFTPRenameFrom, FTPC_RNFR)
FTP_TEXT_COMMAND(TVFTPRenameTo, FTPC_RNTO)
FTP_TEXT_COMMAND(TVFTPSite, FTPC_SITE)
FTP_TEXT_COMMAND(TVFTPStructMount, FTPC_SMNT)
FTP_TEXT_COMMAND(TVFTPStatus, FTPC_STAT)
FTP_TEXT_COMMAND(TVFTPStructure, FTPC_STRU)
FTP_PLAIN_COMMAND(TVFTPSystem, FTPC_SYST)
FTP_TEXT_COMMAND(TVFTPType, FTPC_TYPE)
FTP_TEXT_COMMAND(TVFTPUsername, FTPC_USER)
FTP_TEXT_COMMAND(TVFTPQuote, FTPC_QUOTE)

FTPAPI int WINAPI TVFTPAppend(int session, LPCSTR text) { return DataCommand(session, FTPC_APPE, text, WM_FTP_DATAFILE); }
// The message chosen here decides what becomes of the data: WM_FTP_DATALIST gathers it in memory,
// WM_FTP_DATAFILE moves it through a file.
FTPAPI int WINAPI TVFTPList(int session, LPCSTR text) { return DataCommand(session, FTPC_LIST, text, WM_FTP_DATALIST); }
FTPAPI int WINAPI TVFTPNameList(int session, LPCSTR text) {
    return DataCommand(session, FTPC_NLST, text, WM_FTP_DATALIST);
}
FTPAPI int WINAPI TVFTPRetrieve(int session, LPCSTR text) {
    return DataCommand(session, FTPC_RETR, text, WM_FTP_DATAFILE);
}
FTPAPI int WINAPI TVFTPStore(int session, LPCSTR text) { return DataCommand(session, FTPC_STOR, text, WM_FTP_DATAFILE); }
FTPAPI int WINAPI TVFTPStoreUnique(int session) { return DataCommand(session, FTPC_STOU, nullptr, WM_FTP_DATAFILE); }

FTPAPI int WINAPI TVFTPPassive(int session) {
    {
        Locked s(session);
        if (!s) return FTPERR_HANDLE;
        // The former connection goes before PASV is sent, since closing can also set dataPort
        // back, which must not happen after the server has announced a new port.
        CloseDataConnection(s.get());
    }
    return Command(session, FTPC_PASV, nullptr);
}
