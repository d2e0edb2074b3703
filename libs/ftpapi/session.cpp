// Sessions, task records, the task window and its dispatch, notifications,
// and the library's start and end in a process.
#include "ftp.h"

#include <tvstackcheck.h>

#include <platform/lateload.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace ftp {

namespace {

// Every lookup and dispatch here goes through this one set of process-wide state. Sessions are
// global memory handles held in a vector, while task records form a linked list through their next
// fields. A session points at its task, but the two are freed separately, so code that drops a
// client session has to drop its task as well.
struct Globals {
    HINSTANCE module = nullptr;
    std::vector<HGLOBAL> sessions;  // list order: newest first
    FTP_TASK* tasks = nullptr;
    std::string className;
    bool winsock = false;
};

// The object is built on first call, so it does not depend on the order in which other statics in
// the process are set up.
Globals& G() {
    static Globals g;
    return g;
}

using LogWriteProc = int(WINAPI*)(HWND log, LPCSTR text, LPCSTR text2);

// The lookup runs once and its result is kept, failure included: if the DLL or the function was
// not found the first time, later calls return null without trying again.
LogWriteProc BoundLogWrite() {
    static LogWriteProc proc = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // A missing DLL would otherwise bring up a system message box. The error mode belongs to
        // the whole process, so the old one is put back right after the load.
        UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
        HMODULE core = LoadLibraryA("TVCORE32.DLL");
        SetErrorMode(old);
        // The DLL is not released here, because the stored function pointer is only good while it
        // stays loaded.
        if (core) proc = reinterpret_cast<LogWriteProc>(GetProcAddress(core, "TVLogWrite"));
    });
    return proc;
}

tvstack::StackWindowCheck gStackCheck;

// Registering a name twice for one instance fails, so a failed RegisterClassA still counts as
// success when GetClassInfoA finds the class already there.
bool RegisterTaskClass(HINSTANCE instance) {
    char name[32] = {};
    if (LoadStringA(instance, 1001, name, sizeof name) <= 0) std::strcpy(name, "TarvicFTPTaskClass");
    // The name is kept because CreateTaskWindow must ask for the class by the same text, whether
    // it came from the resource or from the fallback.
    G().className = name;
    WNDCLASSA wc{};
    wc.lpfnWndProc = FTPTaskWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = G().className.c_str();
    if (RegisterClassA(&wc)) return true;
    WNDCLASSA existing{};
    return GetClassInfoA(instance, wc.lpszClassName, &existing);
}

// Attach takes Winsock first, then the stack check, then the window class, and returns FALSE if
// one of them fails. Thread notifications fall through to TRUE.
BOOL WINAPI FtpMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        WSADATA wsa;
        // 0x0101 asks for Winsock 1.1.
        if (WSAStartup(0x0101, &wsa) != 0) return FALSE;
        if (!gStackCheck.Attach(instance)) {
            WSACleanup();
            return FALSE;
        }
        G().module = instance;
        G().winsock = true;
        if (RegisterTaskClass(instance)) return TRUE;
        gStackCheck.Detach();
        WSACleanup();
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        gStackCheck.Detach();
        // Our own WSAStartup is always balanced, stack window or not, so the
        // process's count of users stays right.
        if (G().winsock) WSACleanup();
        G().winsock = false;
    }
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(FtpMain);
TV_MODULE_ORDINALS({100, "FTPTaskWndProc"});

// Every way into the library that a host can take first (opening a client
// session or a receiver, asking for the version) comes through here.
HINSTANCE Instance() {
    // FtpMain records the module handle during attach, so this call is made only while that has
    // not happened yet.
    if (!G().module) TvModuleAttachPending();
    return G().module;
}

// The block is movable, so the handle is what gets stored and passed around, and a pointer to the
// session is good only between a lock and its unlock. Returns null when memory cannot be had, with
// nothing left in the list.
HGLOBAL NewSession() {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(FTP_SESSION));
    if (!h) return nullptr;
    auto* s = static_cast<FTP_SESSION*>(GlobalLock(h));
    if (!s) {
        GlobalFree(h);
        return nullptr;
    }
    s->next = G().sessions.empty() ? nullptr : G().sessions.front();
    s->self = h;
    // The zeroed block is not enough for sockets: 0 is a possible socket value, so "none" has to
    // be written out as INVALID_SOCKET.
    s->control = INVALID_SOCKET;
    s->dataSocket = INVALID_SOCKET;
    s->dataSize = 4096;
    GlobalUnlock(h);
    G().sessions.insert(G().sessions.begin(), h);
    return h;
}

// Frees the session's memory and its data block, but neither closes its sockets nor frees its
// task. Callers copy those out under a lock first, as TVFTPClose and FailOpen do. A handle that is
// not in the list is ignored.
void FreeSession(HGLOBAL h) {
    auto& list = G().sessions;
    auto it = std::find(list.begin(), list.end(), h);
    if (it == list.end()) return;
    // Once the handle is off the list, IsSession and the searches no longer find it, even while
    // the rest of the cleanup runs.
    list.erase(it);
    if (auto* s = static_cast<FTP_SESSION*>(GlobalLock(h))) {
        if (s->data) {
            // Jobs are dropped while the data block they are looked up by still exists.
            DropJobsOf(s->data);
            GlobalFree(s->data);
        }
        // Names may hold a password while a login runs.
        Wipe(s->localName, sizeof s->localName);
        GlobalUnlock(h);
    }
    GlobalFree(h);
}

// Only compares handle values and never touches the memory behind them, so a stale or made-up
// handle can be asked about.
bool IsSession(HGLOBAL h) {
    const auto& list = G().sessions;
    return h && std::find(list.begin(), list.end(), h) != list.end();
}

// Does not consult the list, so the caller must already know the handle is live. LockHandle is the
// checked way in for numbers that come from a host.
FTP_SESSION* Lock(HGLOBAL h) { return static_cast<FTP_SESSION*>(GlobalLock(h)); }

// Zero and negative numbers are turned away before they become handles; error codes are negative,
// so one passed back by mistake ends here. A non-null result needs a matching Unlock.
FTP_SESSION* LockHandle(int session) {
    if (session <= 0) return nullptr;
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(session));
    return IsSession(h) ? Lock(h) : nullptr;
}

void Unlock(HGLOBAL h) { GlobalUnlock(h); }

HGLOBAL FirstSession() { return G().sessions.empty() ? nullptr : G().sessions.front(); }

HGLOBAL FindBySocket(SOCKET sock) {
    // Sessions without a connection hold INVALID_SOCKET in their socket fields, so searching for
    // that value would match the first idle one.
    if (sock == INVALID_SOCKET) return nullptr;
    for (HGLOBAL h : G().sessions) {
        Locked s(h);
        if (!s) continue;
        // A task's listening socket leads to a session only when that session is a client.
        // Receivers' listening sockets are found by FindReceiverBySocket.
        if (s->control == sock || s->dataSocket == sock || (s->task && s->task->listenSocket == sock &&
                                                             (s->flags & FTPF_CLIENT)))
            return h;
    }
    return nullptr;
}

HGLOBAL FindByLookup(HANDLE request) {
    for (HGLOBAL h : G().sessions) {
        Locked s(h);
        if (s && s->lookup == request) return h;
    }
    return nullptr;
}

FTP_TASK* NewTask() {
    auto* t = new (std::nothrow) FTP_TASK{};
    if (!t) return nullptr;
    // As with sessions, a zeroed socket field would not mean "none".
    t->listenSocket = INVALID_SOCKET;
    t->next = G().tasks;
    G().tasks = t;
    return t;
}

void FreeTask(FTP_TASK* t) {
    // Walking the links rather than the records lets the head and a middle record be unlinked by
    // the same assignment. A null or unlisted task matches nothing and is left alone. The task's
    // window and listening socket remain the caller's to close.
    for (FTP_TASK** p = &G().tasks; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            delete t;
            return;
        }
    }
}

FTP_TASK* FindReceiverBySocket(SOCKET sock) {
    for (FTP_TASK* t = G().tasks; t; t = t->next)
        if (t->port && t->listenSocket == sock) return t;
    return nullptr;
}

// A receiver whose listening socket is gone does not count as holding its port, even if its record
// is still in the list.
FTP_TASK* FindReceiverByPort(int port) {
    for (FTP_TASK* t = G().tasks; t; t = t->next)
        if (t->port && t->port == port && t->listenSocket != INVALID_SOCKET) return t;
    return nullptr;
}

HWND CreateTaskWindow(HWND owner) {
    // This has to come before className is read: a pending attach registers the class and fills in
    // the name. The window has no size or visible style and serves only to receive messages.
    HINSTANCE instance = Instance();
    return CreateWindowExA(0, G().className.c_str(), "", 0, 0, 0, 0, 0, owner, nullptr, instance, nullptr);
}

void Notify(HGLOBAL session, FTP_TASK* task, int code, int status) {
    if (!task || !IsWindow(task->notifyWindow)) return;
    // Status goes in the low word and code in the high word, each cut to 16 bits. Code 35 with
    // status 220 gives 35 * 65536 + 220 = 2293980. A status of -8 travels as 0xFFF8, so the
    // receiver has to read the word as a signed short.
    LPARAM lp = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(static_cast<short>(status)),
                                             static_cast<WORD>(static_cast<short>(code))));
    // Posting means the host's handler never runs inside the library's own call, but also that the
    // session may already be freed when the message is read.
    PostMessageA(task->notifyWindow, task->notifyMessage, reinterpret_cast<WPARAM>(session), lp);
}

void LogText(FTP_SESSION* s, const char* text) {
    if (!s->logWindow) return;
    if (LogWriteProc write = BoundLogWrite()) write(s->logWindow, "", text);
}

namespace {

// A failed lookup or connect: tell the caller and free the session.
void FailOpen(HGLOBAL h, int status) {
    FTP_TASK* task = nullptr;
    int code = FTPEV_CONNECTED;
    SOCKET control = INVALID_SOCKET;
    HWND taskWindow = nullptr;
    {
        // What is needed later is copied out under the lock, because the session's memory is gone
        // after FreeSession.
        Locked s(h);
        if (!s) return;
        task = s->task;
        control = s->control;
        // While a login runs, the task's notifications do not go straight to the host. The saved
        // window and message are put back so the failure reaches the host, under the login's code
        // instead of the plain connect code.
        if (s->sequence == FTPSEQ_LOGIN) {
            task->notifyWindow = s->savedWindow;
            task->notifyMessage = s->savedMessage;
            code = FTPSEQ_LOGIN;
            s->sequence = 0;
        }
        taskWindow = task->taskWindow;
    }
    // Notify reads the window and message from the task, so it must run before FreeTask.
    Notify(h, task, code, status);
    // With the session off the list before the socket closes, a late event for that socket finds
    // no session in FindBySocket and is dropped.
    FreeSession(h);
    if (control != INVALID_SOCKET) closesocket(control);
    // The client's task record and window go with the session.
    FreeTask(task);
    if (taskWindow) DestroyWindow(taskWindow);
}

void StartControl(HGLOBAL h, FTP_SESSION* s) {
    SOCKET c = ConnectControl(s->task->taskWindow, WM_FTP_CONTROL, s->peerAddress, s->controlPort);
    // ConnectControl hands back errors as negative numbers in the SOCKET type. The code itself is
    // dropped here, and TVFTPOpenSender reports FTPERR_CONNECT on seeing INVALID_SOCKET.
    if (static_cast<int>(c) < 0) {
        s->control = INVALID_SOCKET;
        return;
    }
    s->control = c;
    (void)h;
}

void OnHostFound(WPARAM request, LPARAM lp) {
    HGLOBAL h = FindByLookup(reinterpret_cast<HANDLE>(request));
    // An answer for a session closed in the meantime matches nothing and is ignored.
    if (!h) return;
    int status = 0;
    {
        Locked s(h);
        // The request is finished, so TVFTPClose must not try to cancel it.
        s->lookup = nullptr;
        int error = WSAGETASYNCERROR(lp);
        if (error == 0) {
            // Winsock wrote the hostent into the session's reply buffer. The address is copied out
            // before the buffer is cleared, since the entry's pointers lead into that same buffer.
            auto* entry = reinterpret_cast<hostent*>(s->reply);
            if (entry->h_addr_list && entry->h_addr_list[0])
                std::memcpy(&s->peerAddress, entry->h_addr_list[0], 4);
            std::memset(s->reply, 0, sizeof s->reply);
            SOCKET c = ConnectControl(s->task->taskWindow, WM_FTP_CONTROL, s->peerAddress, s->controlPort);
            if (static_cast<int>(c) < 0)
                status = static_cast<int>(c);
            else
                s->control = c;
        } else {
            std::memset(s->reply, 0, sizeof s->reply);
            status = -error;
        }
    }
    // FailOpen locks and then frees the session, so it runs only after the lock above has ended.
    if (status < 0) FailOpen(h, status);
}

void OnControlConnect(SOCKET sock, LPARAM lp) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    int status = 0;
    {
        Locked s(h);
        // Errors from Winsock are turned negative, which keeps them apart from positive server
        // reply codes in the one status value.
        int error = WSAGETSELECTERROR(lp);
        if (error) {
            status = -error;
        } else if (WSAAsyncSelect(sock, s->task->taskWindow, WM_FTP_CONTROL, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
            status = -WSAGetLastError();
        } else {
            // The local address is settled only once the connection stands, which is why it is
            // read here and not when connecting starts.
            sockaddr_in local{};
            int len = sizeof local;
            if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &len) != 0)
                status = -WSAGetLastError();
            else
                s->localAddress = local.sin_addr.s_addr;
        }
    }
    if (status < 0) FailOpen(h, status);
}

void OnControlWrite(SOCKET sock) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    bool resume = false;
    {
        Locked s(h);
        // FindBySocket also matches data and listening sockets, but only the control socket has
        // command bytes to resume.
        if (s->control != sock) return;
        // A write event also comes when nothing was held up, so sending resumes only if an earlier
        // send blocked with bytes still left.
        resume = s->sendBlocked && s->commandLeft > 0;
        s->sendBlocked = FALSE;
    }
    if (resume) OnSendCommand(h);
}

void OnControlClose(SOCKET sock) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) return;
    FTP_TASK* task;
    {
        Locked s(h);
        if (s->control != sock) return;
        task = s->task;
    }
    // Only the notification goes out. The session stays in the list and its handle stays valid
    // until the host calls TVFTPClose.
    Notify(h, task, FTPEV_CLOSED, 0);
}

}  // namespace

}  // namespace ftp

using namespace ftp;

// Returns a positive session number or a negative error. Success only means the connect or lookup
// has started; its outcome arrives later as a notification. A failure found during this call is
// told by the return value alone.
FTPAPI int WINAPI TVFTPOpenSender(HWND notify, UINT message, LPCSTR host, int port) {
    HWND window = CreateTaskWindow(notify);
    if (!window) return FTPERR_WINDOW;
    HGLOBAL h = NewSession();
    if (!h) {
        DestroyWindow(window);
        return FTPERR_HANDLE;
    }
    FTP_TASK* task = NewTask();
    if (!task) {
        FreeSession(h);
        DestroyWindow(window);
        return FTPERR_HANDLE;
    }
    task->notifyWindow = notify;
    task->taskWindow = window;
    task->notifyMessage = message;
    bool ok = true;
    int result = HandleValue(h);
    {
        Locked s(h);
        s->task = task;
        s->current = kCurrentGreeting;
        s->controlPort = port;
        s->savedWindow = notify;
        s->savedMessage = message;
        // The server speaks first, so a reply is already due before any command goes out, and it
        // is filed under the greeting.
        s->flags = FTPF_CLIENT | FTPF_REPLYDUE;
        ULONG address = host ? inet_addr(host) : INADDR_NONE;
        // inet_addr gives INADDR_NONE for anything that is not a dotted address, and host names
        // then take the asynchronous lookup.
        if (address != INADDR_NONE) {
            s->peerAddress = address;
            StartControl(h, s.get());
            if (s->control == INVALID_SOCKET) {
                ok = false;
                result = FTPERR_CONNECT;
            }
        } else {
            HANDLE request = WSAAsyncGetHostByName(window, WM_FTP_HOSTFOUND, host ? host : "", s->reply,
                                                   kReplyBuffer);
            if (!request) {
                ok = false;
                result = FTPERR_LOOKUP;
            }
            // The handle comes back as wParam of WM_FTP_HOSTFOUND, and FindByLookup uses it to get
            // from the answer to this session.
            s->lookup = request;
        }
    }
    if (!ok) {
        FreeSession(h);
        FreeTask(task);
        DestroyWindow(window);
    }
    return result;
}

FTPAPI int WINAPI TVFTPClose(int session) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(session));
    SOCKET control;
    FTP_TASK* task = nullptr;
    bool client;
    {
        Locked s(session);
        if (!s) return FTPERR_HANDLE;
        // A lookup still running would write its answer into the session's reply buffer, which is
        // about to be freed.
        if (s->lookup) WSACancelAsyncRequest(s->lookup);
        CloseDataConnection(s.get());
        control = s->control;
        // Only a client session owns its task. For other sessions the task, its window and its
        // listening socket are left in place.
        client = (s->flags & FTPF_CLIENT) != 0;
        task = s->task;
    }
    FreeSession(h);
    if (client && task) {
        HWND w = task->taskWindow;
        if (task->listenSocket != INVALID_SOCKET) closesocket(task->listenSocket);
        FreeTask(task);
        if (w) DestroyWindow(w);
    }
    if (control != INVALID_SOCKET) closesocket(control);
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPPeerAddress(int session, LPSTR buffer) {
    if (buffer) buffer[0] = 0;
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    if (buffer) {
        std::strncpy(buffer, s->peerHost, 15);
        // strncpy adds no terminator when the source fills all 15 places.
        buffer[15] = 0;
    }
    return FTP_OK;
}

// Returns the number of characters without the terminator, or 0 if the buffer is unusable or the
// string is not found.
FTPAPI int WINAPI TVFTPGetVersion(LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    int n = LoadStringA(Instance(), 1002, buffer, size);
    return n > 0 ? n : 0;
}

FTPAPI LRESULT CALLBACK FTPTaskWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // For Winsock events wParam is the socket, and lParam holds the event in its low word and the
    // error in its high word. Some of the other messages use both differently, so this value means
    // nothing for them.
    SOCKET sock = static_cast<SOCKET>(wParam);
    switch (message) {
    case WM_QUERYENDSESSION:
        return 1;
    case WM_FTP_SENDFILE:
        OnSendFileStep();
        return 0;
    case WM_FTP_SEQUENCE:
        OnSequenceEvent(wParam, lParam);
        return 0;
    case WM_FTP_DATALISTEN:
        if (WSAGETSELECTEVENT(lParam) == FD_ACCEPT) OnDataAccept(sock);
        return 0;
    case WM_FTP_HOSTFOUND:
        OnHostFound(wParam, lParam);
        return 0;
    case WM_FTP_CONTROL:
        switch (WSAGETSELECTEVENT(lParam)) {
        case FD_READ:
            OnControlRead(window, sock);
            break;
        case FD_WRITE:
            OnControlWrite(sock);
            break;
        case FD_CONNECT:
            OnControlConnect(sock, lParam);
            break;
        case FD_CLOSE:
            OnControlClose(sock);
            break;
        default:
            break;
        }
        return 0;
    case WM_FTP_SENDCMD:
        // Here the session handle travels in lParam and wParam is not used.
        OnSendCommand(reinterpret_cast<HGLOBAL>(lParam));
        return 0;
    case WM_FTP_DATAFILE:
    case WM_FTP_DATALIST:
        if (message == WM_FTP_DATALIST && WSAGETSELECTEVENT(lParam) == FD_CLOSE) {
            // Every read of the listing is handled before its close.
            MSG waiting;
            // A close that overtakes queued listing messages is posted again behind them, and this
            // repeats until none is waiting. PM_NOREMOVE leaves the waiting message in the queue
            // for its normal turn.
            if (PeekMessageA(&waiting, window, WM_FTP_DATALIST, WM_FTP_DATALIST, PM_NOREMOVE)) {
                PostMessageA(window, message, wParam, lParam);
                return 0;
            }
        }
        OnDataEvent(window, message, wParam, lParam);
        return 0;
    case WM_FTP_UPLOADDONE:
        OnUploadDone(sock);
        return 0;
    case WM_FTPS_LISTEN:
    case WM_FTPS_DATA:
    case WM_FTPS_CONTROL:
    case WM_FTPS_SENDREPLY:
        OnServerEvent(window, message, wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
