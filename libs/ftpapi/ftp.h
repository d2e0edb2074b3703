// The library's private records and the routines its parts share.
#pragma once

#include <ftpapi/tvftpapi.h>

#include <platform/winsock.h>

#include <cstddef>

namespace ftp {

// Window messages of the task windows.
constexpr UINT WM_FTP_SENDFILE = 1624;
constexpr UINT WM_FTP_SEQUENCE = 1625;
constexpr UINT WM_FTP_DATALISTEN = 3024;
constexpr UINT WM_FTP_HOSTFOUND = 3025;
constexpr UINT WM_FTP_DATAFILE = 3044;
constexpr UINT WM_FTP_CONTROL = 3045;
constexpr UINT WM_FTP_SENDCMD = 3046;
constexpr UINT WM_FTP_DATALIST = 3047;
constexpr UINT WM_FTP_UPLOADDONE = 3048;
constexpr UINT WM_FTPS_LISTEN = 3124;
constexpr UINT WM_FTPS_DATA = 3144;
constexpr UINT WM_FTPS_CONTROL = 3145;
constexpr UINT WM_FTPS_SENDREPLY = 3146;

constexpr int kCommandLine = 512;
constexpr int kReplyBuffer = 4096;
constexpr int kNameField = 260;
constexpr int kClientDataArea = 16384;
constexpr int kCurrentGreeting = 35;

struct FTP_TASK {
    FTP_TASK* next;
    HWND notifyWindow;
    HWND taskWindow;
    UINT notifyMessage;
    SOCKET listenSocket;
    WORD port;
};

struct FTP_SESSION {
    HGLOBAL next;
    FTP_TASK* task;
    HGLOBAL self;
    SOCKET control;
    HANDLE lookup;
    char peerHost[32];
    ULONG peerAddress;
    ULONG localAddress;
    int controlPort;
    int dataPort;
    int binary;
    HWND logWindow;
    int dialect;
    char commandLine[kCommandLine + 1];
    int commandDone;
    int commandLeft;
    int current;
    alignas(8) char reply[kReplyBuffer + 1];  // also the host lookup's result
    int replyCount;
    int replyLeft;
    int lineStart;
    int pendingCode;
    HGLOBAL data;
    SOCKET dataSocket;
    int dataSize;
    DWORD flags;
    char remoteName[kNameField];
    char localName[kNameField];
    HWND savedWindow;
    UINT savedMessage;
    int sequence;
    char greeting[kReplyBuffer];
    // A line queued while another is still partly on the wire: it follows the
    // line in flight instead of tearing it.
    char nextLine[kCommandLine + 1];
    int nextLength;
    BOOL sendBlocked;  // a send would block: go on at FD_WRITE
    BOOL discarding;   // server: the rest of an overlong line is dropped
};

struct FTP_DATA {
    FTP_TASK* task;
    HGLOBAL session;
    SOCKET socket;
    int capacity;
    int count;
    int length;
    HANDLE file;
    int command;
    int binary;
    BYTE lastByte;
    DWORD fileSize;
    BOOL sendBlocked;
    BOOL connected;
    // data area follows
    BYTE* Area() { return reinterpret_cast<BYTE*>(this + 1); }
};

// Clears a field that held a secret; the compiler may not drop it.
inline void Wipe(void* p, std::size_t n) {
    volatile char* v = static_cast<volatile char*>(p);
    while (n--) *v++ = 0;
}

// ---- sessions (session.cpp) ----
HINSTANCE Instance();
TV_INTERNAL HGLOBAL NewSession();
TV_INTERNAL void FreeSession(HGLOBAL h);
bool IsSession(HGLOBAL h);
FTP_SESSION* Lock(HGLOBAL h);
FTP_SESSION* LockHandle(int session);
void Unlock(HGLOBAL h);
HGLOBAL FindBySocket(SOCKET s);
HGLOBAL FindByLookup(HANDLE request);
FTP_TASK* NewTask();
void FreeTask(FTP_TASK* t);
FTP_TASK* FindReceiverBySocket(SOCKET s);
FTP_TASK* FindReceiverByPort(int port);
HGLOBAL FirstSession();
HWND CreateTaskWindow(HWND owner);
void Notify(HGLOBAL session, FTP_TASK* task, int code, int status);
void LogText(FTP_SESSION* s, const char* text);

// A session locked for one call and unlocked at the end of the scope.
class Locked {
public:
    explicit Locked(int session) : h_(reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(session))), s_(LockHandle(session)) {}
    explicit Locked(HGLOBAL h) : h_(h), s_(IsSession(h) ? Lock(h) : nullptr) {}
    ~Locked() {
        if (s_) Unlock(h_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    FTP_SESSION* operator->() const { return s_; }
    FTP_SESSION* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    HGLOBAL handle() const { return h_; }

private:
    HGLOBAL h_;
    FTP_SESSION* s_;
};

inline int HandleValue(HGLOBAL h) { return static_cast<int>(reinterpret_cast<INT_PTR>(h)); }

// ---- commands (command.cpp) ----
void OnSendCommand(HGLOBAL session);
int SendUrgent(SOCKET s, const char* data, int length);
extern const char* const kCommandWords[35];

// ---- replies (reply.cpp) ----
void OnControlRead(HWND window, SOCKET s);
int MakeReplyRoom(FTP_SESSION* s);
void ScanReplies(HGLOBAL h, FTP_SESSION* s, int n);
// The reply reader fed from memory (fuzzing): as if `data` came in reads.
TV_INTERNAL void FeedReply(HGLOBAL h, const char* data, int n);
int ReplyCode(const char* line, int length);
// Parses a PASV reply's numbers; false leaves address and port alone.
TV_INTERNAL bool ParsePasv(const char* text, ULONG* address, int* port);

// ---- data (data.cpp) ----
SOCKET ConnectControl(HWND window, UINT message, ULONG address, int port);
SOCKET Listen(HWND window, UINT message, int port, ULONG local, int sendBuffer, int receiveBuffer);
SOCKET ListenAny(HWND window, UINT message, int port);
SOCKET Accept(HWND window, UINT message, SOCKET listener, bool keepAlive, ULONG* peer);
SOCKET ConnectNonBlocking(HWND window, UINT message, ULONG local, int localPort, ULONG peer, int peerPort,
                          int sendBuffer, int receiveBuffer, long events);
void CloseDataConnection(FTP_SESSION* s);
int PrepareData(FTP_SESSION* s, UINT message);
int OpenPassiveData(FTP_SESSION* s, UINT message);
HGLOBAL NewData(int capacity);
void OnDataAccept(SOCKET listener);
void OnDataEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void OnSendFileStep();
void OnUploadDone(SOCKET s);
void KickSends();
void DropJobsOf(HGLOBAL data);
int ReadText(HANDLE file, BYTE* area, int size, BYTE* lastByte, int dialect, DWORD fileSize);
int WriteText(HANDLE file, const BYTE* area, int count, BYTE* lastByte);
int WriteBinary(HANDLE file, const BYTE* area, int count);
// Text conversions on memory, shared with the file forms.
TV_INTERNAL int EncodeText(const BYTE* in, int inLength, BYTE* out, int outSize, BYTE* lastByte, int* taken);
TV_INTERNAL int DecodeText(const BYTE* in, int count, BYTE* out, BYTE* lastByte);
TV_INTERNAL void FormatPortArg(char* buffer, ULONG address, int port);

// ---- sequences (sequence.cpp) ----
void OnSequenceEvent(WPARAM wParam, LPARAM lParam);
void Redirect(FTP_SESSION* s, int state);
void EndSequence(HGLOBAL h, FTP_SESSION* s, int status);

// ---- server side (server.cpp) ----
void OnServerEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The server's line reader fed from memory (fuzzing): every complete line
// is taken as if read; returns the codes of the lines taken.
TV_INTERNAL int FeedCommandBytes(HGLOBAL h, const char* data, int n, int* codes, int maxCodes);

}  // namespace ftp
