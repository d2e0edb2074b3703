// High-level operations: one call runs a whole command sequence and the
// caller hears only progress and the one outcome.
#include "ftp.h"

#include <cstring>

namespace ftp {

namespace {

// Null passes because callers use it for a name not given. The strict comparison keeps one byte of
// a kNameField array free for the ending zero.
bool Fits(LPCSTR text) { return !text || std::strlen(text) < static_cast<std::size_t>(kNameField); }

void Copy(char* field, LPCSTR text) {
    // Clearing the whole field removes the tail of a longer earlier name or password. It also
    // supplies the ending zero, since at most kNameField - 1 characters are copied afterwards.
    std::memset(field, 0, kNameField);
    if (text) std::memcpy(field, text, strnlen(text, kNameField - 1));
}

// The file-name part of a path (behind its last '/' or '\\').
LPCSTR FileNamePart(LPCSTR path) {
    // "a/b.txt" gives "b.txt", a path without a separator is returned whole, and one that ends in
    // a separator gives an empty string.
    LPCSTR name = path;
    for (LPCSTR p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// `klass` is the first digit of a reply code: Is(226, 2) tests 200 to 299. Negative error statuses
// match no class used here, so they take the failure branches.
bool Is(int status, int klass) { return status >= klass * 100 && status < klass * 100 + 100; }

// A data port opened and announced; the names and state follow.
int StartTransfer(int session, int state, LPCSTR remote, LPCSTR local) {
    // Names that are too long are refused before a port is opened, so nothing has to be undone.
    if (!Fits(remote) || !Fits(local)) return FTPERR_ARGUMENT;
    // The names are prepared in local arrays and reach the session only after the port has been
    // opened and announced. An early return therefore has not touched the session's names or its
    // sequence state.
    char remoteName[kNameField] = {};
    char localName[kNameField] = {};
    bool download = state == FTPSEQ_GET || state == FTPSEQ_GETAPPEND;
    bool upload = state == FTPSEQ_PUT || state == FTPSEQ_APPEND || state == FTPSEQ_PUTUNIQUE;
    if (remote) std::strncpy(remoteName, remote, kNameField - 1);
    if (local) std::strncpy(localName, local, kNameField - 1);
    // With remote "pub/a.txt" and no local name, the file is stored as "a.txt". An empty local
    // name counts as missing, just like null.
    if (download && !localName[0] && remote) std::strncpy(localName, FileNamePart(remote), kNameField - 1);
    // FTPSEQ_PUTUNIQUE is left out because STOU lets the server choose the name, and no remote
    // name is sent for it.
    if (upload && state != FTPSEQ_PUTUNIQUE && !remoteName[0] && local)
        std::strncpy(remoteName, FileNamePart(local), kNameField - 1);
    char port[32] = {};
    {
        Locked s(session);
        if (!s) return FTPERR_HANDLE;
    }
    int r = TVFTPOpenPort(session, 0, port);
    if (r < 0) return r;
    r = TVFTPPort(session, port);
    if (r < 0) return r;
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    Copy(s->remoteName, remoteName);
    Copy(s->localName, localName);
    // The PORT command has been issued by now. Its reply comes back to OnSequenceEvent as
    // FTPC_PORT, and `state` then decides which transfer command follows.
    Redirect(s.get(), state);
    return FTP_OK;
}

}  // namespace

// While a sequence runs, the task's notifications go to its own window, where OnSequenceEvent
// handles them instead of the caller. The caller's window and message must be in savedWindow and
// savedMessage, because EndSequence restores them from there.
void Redirect(FTP_SESSION* s, int state) {
    s->task->notifyWindow = s->task->taskWindow;
    s->task->notifyMessage = WM_FTP_SEQUENCE;
    s->sequence = state;
}

// The caller's window is restored before Notify, otherwise the outcome would come back to the
// sequence handler. The outcome carries the FTPSEQ_ state, not the code of the last command. With
// no sequence active, nothing is reported.
void EndSequence(HGLOBAL h, FTP_SESSION* s, int status) {
    int state = s->sequence;
    s->task->notifyWindow = s->savedWindow;
    s->task->notifyMessage = s->savedMessage;
    s->sequence = 0;
    // For a login this field holds the password.
    Wipe(s->localName, sizeof s->localName);
    if (state) Notify(h, s->task, state, status);
}

// A state machine driven by replies: each case either issues the next command or ends the
// sequence. Login goes through CONNECTED, USER and PASS, a transfer through PORT and its transfer
// command, a rename through RNFR and RNTO. Events that arrive after the end are ignored because
// `sequence` is 0.
void OnSequenceEvent(WPARAM wParam, LPARAM lParam) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(wParam);
    int session = HandleValue(h);
    Locked s(h);
    if (!s || !s->sequence) return;
    int code = FTP_EVCODE(lParam);
    int status = FTP_EVSTATUS(lParam);
    int state = s->sequence;
    switch (code) {
    case FTPEV_PROGRESS:
        if (IsWindow(s->savedWindow)) PostMessageA(s->savedWindow, s->savedMessage, wParam, lParam);
        return;
    case FTPEV_CLOSED: {
        // The sequence cannot go on: it ends, and the close is the caller's too.
        EndSequence(h, s.get(), -WSAECONNRESET);
        // This must follow EndSequence, which has just pointed the notifications back at the
        // caller.
        Notify(h, s->task, FTPEV_CLOSED, status);
        return;
    }
    case FTPEV_CONNECTED:
        // Only a server that is ready hears the user name.
        if (state == FTPSEQ_LOGIN && Is(status, 2)) {
            int r = TVFTPUsername(session, s->remoteName);
            if (r < 0) EndSequence(h, s.get(), r);
        } else {
            EndSequence(h, s.get(), status);
        }
        return;
    case FTPC_USER:
        // The password goes only where it was asked for; 230 needs none.
        if (status == 331) {
            int r = TVFTPPassword(session, s->localName);
            Wipe(s->localName, sizeof s->localName);
            if (r < 0) EndSequence(h, s.get(), r);
        } else {
            EndSequence(h, s.get(), status);
        }
        return;
    // These are the last commands of a login and a rename, so whatever status they bring is the
    // outcome.
    case FTPC_PASS:
    case FTPC_RNTO:
        EndSequence(h, s.get(), status);
        return;
    case FTPC_PORT: {
        if (!Is(status, 2)) {
            EndSequence(h, s.get(), status);
            return;
        }
        int r = 0;
        switch (state) {
        case FTPSEQ_LIST:
            r = TVFTPList(session, s->remoteName[0] ? s->remoteName : nullptr);
            break;
        case FTPSEQ_NAMELIST:
            r = TVFTPNameList(session, s->remoteName[0] ? s->remoteName : nullptr);
            break;
        case FTPSEQ_GET:
        case FTPSEQ_GETAPPEND:
            r = TVFTPRetrieve(session, s->remoteName);
            if (r >= 0) TVFTPRecvFile(session, s->localName, state == FTPSEQ_GETAPPEND);
            break;
        case FTPSEQ_PUT:
            r = TVFTPStore(session, s->remoteName);
            break;
        case FTPSEQ_APPEND:
            r = TVFTPAppend(session, s->remoteName);
            break;
        case FTPSEQ_PUTUNIQUE:
            r = TVFTPStoreUnique(session);
            break;
        default:
            break;
        }
        if (r < 0) EndSequence(h, s.get(), r);
        return;
    }
    case FTPC_LIST:
    case FTPC_NLST:
    case FTPC_RETR:
        // A 150 leaves the sequence running while data flows; a later 226 ends it as done, and a
        // 550 or a negative error ends it as failed.
        if (!Is(status, 1)) EndSequence(h, s.get(), status);
        return;
    case FTPC_APPE:
    case FTPC_STOR:
    case FTPC_STOU:
        // The 1xx reply is the server's go-ahead, so the local file is handed over only then. The
        // final reply comes through this same case and ends the sequence.
        if (!Is(status, 1)) {
            EndSequence(h, s.get(), status);
        } else if (TVFTPSendFile(session, s->localName) < 0) {
            // Nothing to send: the server is told, and so is the caller.
            TVFTPAbort(session);
            EndSequence(h, s.get(), FTPERR_FILE);
        }
        return;
    case FTPC_RNFR:
        // A rename needs the 3xx answer to RNFR before the new name may follow.
        if (Is(status, 3)) {
            int r = TVFTPRenameTo(session, s->remoteName);
            if (r < 0) EndSequence(h, s.get(), r);
        } else {
            EndSequence(h, s.get(), status);
        }
        return;
    default:
        return;
    }
}

}  // namespace ftp

using namespace ftp;

// Returns the session number at once; the login's outcome arrives later as an FTPSEQ_LOGIN event.
// Until OnSequenceEvent sends them, the user name waits in remoteName and the password in
// localName.
FTPAPI int WINAPI TVFTPLogin(HWND notify, UINT message, LPCSTR host, int port, LPCSTR user, LPCSTR password) {
    if (!Fits(user) || !Fits(password)) return FTPERR_ARGUMENT;
    int session = TVFTPOpenSender(notify, message, host, port);
    if (session < 1) return session;
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    Copy(s->remoteName, user);
    Copy(s->localName, password);
    s->savedWindow = notify;
    s->savedMessage = message;
    Redirect(s.get(), FTPSEQ_LOGIN);
    return session;
}

FTPAPI int WINAPI TVFTPGetList(int session, LPCSTR path) { return StartTransfer(session, FTPSEQ_LIST, path, nullptr); }
FTPAPI int WINAPI TVFTPGetNameList(int session, LPCSTR path) {
    return StartTransfer(session, FTPSEQ_NAMELIST, path, nullptr);
}
FTPAPI int WINAPI TVFTPGetFile(int session, LPCSTR remote, LPCSTR local) {
    return StartTransfer(session, FTPSEQ_GET, remote, local);
}
FTPAPI int WINAPI TVFTPGetFileAppend(int session, LPCSTR remote, LPCSTR local) {
    return StartTransfer(session, FTPSEQ_GETAPPEND, remote, local);
}
// Uploads take the local name first, while StartTransfer expects the remote one first, so the two
// are swapped here.
FTPAPI int WINAPI TVFTPPutFile(int session, LPCSTR local, LPCSTR remote) {
    return StartTransfer(session, FTPSEQ_PUT, remote, local);
}
FTPAPI int WINAPI TVFTPPutFileAppend(int session, LPCSTR local, LPCSTR remote) {
    return StartTransfer(session, FTPSEQ_APPEND, remote, local);
}
FTPAPI int WINAPI TVFTPPutFileUnique(int session, LPCSTR local) {
    return StartTransfer(session, FTPSEQ_PUTUNIQUE, nullptr, local);
}

FTPAPI int WINAPI TVFTPRenameFile(int session, LPCSTR oldName, LPCSTR newName) {
    // The new name is checked before RNFR goes out, so a bad one does not leave the server waiting
    // for the second half of a rename.
    if (!Fits(newName)) return FTPERR_ARGUMENT;
    {
        Locked s(session);
        if (!s) return FTPERR_HANDLE;
    }
    int r = TVFTPRenameFrom(session, oldName);
    if (r < 0) return r;
    Locked s(session);
    Copy(s->remoteName, newName);
    Redirect(s.get(), FTPSEQ_RENAME);
    return FTP_OK;
}
