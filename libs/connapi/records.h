// The library's private records: connections, their protocol blocks, the id
// table, events to the owner and the task window.
#pragma once

#include "cbuf.h"
#include "echohold.h"
#include "telnet_machine.h"

#include <platform/win32.h>
#include <platform/winsock.h>

#include <memory>
#include <string>
#include <vector>

namespace connapi {

// Event bits of a record (the data path's).
constexpr WORD kEvPending = 0x0002;
constexpr WORD kEvHold = 0x0008;
constexpr WORD kEvData = 0x0020;
constexpr WORD kEvFull = 0x0040;
constexpr WORD kEvTransfer = 0x0100;

constexpr UINT kTaskSelectMsg = WM_USER + 1;  // 1025
constexpr UINT kTaskLookupMsg = WM_USER + 4;  // 1028

constexpr WORD kGeneralIdle = 1, kGeneralBusy = 2, kGeneralClosing = 3, kGeneralFailed = 4;

using SocksInitProc = int(WINAPI*)(HWND);
using SocksCleanupProc = int(WINAPI*)();
using SocksConnectProc = int(WINAPI*)(SOCKET, const sockaddr*, int);
using SocksCloseProc = int(WINAPI*)(SOCKET);
using SocksAsyncSelectProc = int(WINAPI*)(SOCKET, HWND, UINT, LONG);
using SocksLastErrorProc = int(WINAPI*)();

struct SocksBinding {
    HMODULE module = nullptr;
    SocksInitProc init = nullptr;
    SocksCleanupProc cleanup = nullptr;
    SocksConnectProc connect = nullptr;
    SocksCloseProc close = nullptr;
    SocksAsyncSelectProc asyncSelect = nullptr;
    SocksLastErrorProc lastError = nullptr;
};

struct ControlBlock;

struct ProtocolBlock {
    ControlBlock* record = nullptr;
    SOCKET socket = INVALID_SOCKET;
    WORD transport = CONN_TRANSPORT_TCP;
    WORD lastError = 0;
    WORD socketFlags = 0;
    DWORD address = 0;
    CBUF* headers = nullptr;  // the five ring headers, one block
    CBUF* callerRing = nullptr;
    CBUF* raw = nullptr;
    CBUF* sendRing = nullptr;
    CBUF* telnetOut = nullptr;
    CBUF* staging = nullptr;
    DWORD state = 0;
    TelnetOptions options;
    DWORD_PTR user = 0;
    CONNWINSIZEPROC winSize = nullptr;
    CONNTERMTYPEPROC termType = nullptr;
    BYTE lookupKind = 0;
    HANDLE lookupHandle = nullptr;
    char* lookupResult = nullptr;
    CONNConnectionData* callerBlock = nullptr;
    SocksBinding socks;
    // The caller's write in progress must not reach the log in the clear.
    bool secretWrite = false;
    // The caller's write in progress is what the user typed.
    bool typedWrite = false;
    // Typed bytes sent while the host echoes, kept from the log until the
    // host's data shows whether they were echoed.
    EchoHold echoHold;
    // TCP_NODELAY as it was before a transfer switched it on; -1 outside one.
    int noDelayBefore = -1;
    // The last urgent byte of a plain connection, until the owner reads it.
    BYTE urgent = 0;
    bool urgentWaiting = false;
    // The last read event stopped on a full caller ring after a read that
    // filled the whole span asked: the socket most likely holds more.
    bool moreWaiting = false;
    // Reads re-armed by the library itself since the loop last polled the
    // socket, and whether one of them is still queued.
    int directRearms = 0;
    bool directRearmQueued = false;
};

// The block of connections without a socket (types 2 and 3).
struct SmallBlock {
    ControlBlock* record = nullptr;
    WORD socketFlags = 0;
    DWORD state = 0;
    DWORD user = 0;
};

struct ControlBlock {
    WORD id = 0;
    WORD type = 0;
    WORD generalState = 0;
    WORD eventBits = 0;
    WORD flags = 0;
    HWND taskWindow = nullptr;
    HWND owner = nullptr;
    UINT ownerMessage = 0;
    DWORD progress = 0;
    char logFile[256] = {};
    std::unique_ptr<ProtocolBlock> proto;
    std::unique_ptr<SmallBlock> small;
    ControlBlock* link = nullptr;
    // Library calls running on this record (events sent to the owner run
    // inside them); a close asked meanwhile waits for the last to return.
    int busy = 0;
    bool closeDeferred = false;
    bool closing = false;
};

// Keeps a record alive while the library works on it; a close that the owner
// asked for from inside a sent event is carried out when the last guard goes.
class RecordGuard {
public:
    explicit RecordGuard(ControlBlock* r);
    ~RecordGuard();
    RecordGuard(const RecordGuard&) = delete;
    RecordGuard& operator=(const RecordGuard&) = delete;

private:
    ControlBlock* r_;
};

// Ids and lookups. A record whose close is deferred is no longer found.
TV_INTERNAL ControlBlock* FindByID(DWORD id);
ControlBlock* FindBySocket(SOCKET s);
ControlBlock* FindByLookup(HANDLE h);
ControlBlock* FindByTaskWindow(HWND w);
bool IsLinked(const ControlBlock* r);

ControlBlock* CreateControlBlock(int type, void* block);
void ApplyConnectionData(ControlBlock* r, void* block);
bool CreateTaskWindow(HWND owner, ControlBlock* r);
void ReleaseControlBlock(ControlBlock* r);
void SetProgress(int type, ControlBlock* r, void* block, DWORD step);
void SetState(ControlBlock* r, WORD general, DWORD state);
void PostEvent(ControlBlock* r, WORD event, LPARAM lParam);
void SendEvent(ControlBlock* r, WORD event, LPARAM lParam);
inline void PostEvent(ControlBlock* r, WORD event) { PostEvent(r, event, r->id); }

// Connecting and closing (connect.cpp).
bool ResolveHost(ControlBlock* r, CONNConnectionData* block);
bool StartConnect(ControlBlock* r, CONNConnectionData* block);
// Leaves the urgent byte of a Telnet socket in the stream (no effect on others).
void KeepUrgentInStream(SOCKET s, WORD socketFlags);
SOCKET OpenSocket(HWND window, DWORD address, WORD port, UINT message, WORD socketFlags, int type, int protocol,
                  int receiveSize, int sendSize, WORD* error, bool* connectedNow);
void OnConnectEvent(ControlBlock* r, WORD error);
void OnLookupDone(HANDLE handle, WORD error);
void ConnectFailed(ControlBlock* r);
void OnCloseEvent(ControlBlock* r);
// Closes and releases; 1 when the socket was closed (or there was none).
int CloseConnection(ControlBlock* r, bool destroyWindow);

// Listening and SOCKS (listen.cpp).
void OnAcceptEvent(ControlBlock* r);
bool SocksBind(ProtocolBlock* p, HWND taskWindow);
SOCKET SocksOpenSocket(SocksBinding& socks, HWND window, DWORD address, WORD port, UINT message, WORD socketFlags,
                       int receiveSize, int sendSize, WORD* error, bool* connectedNow);
void SocksUnbind(SocksBinding& socks);

// Data path (datapath.cpp).
void OnReadEvent(ControlBlock* r);
void OnUrgentEvent(ControlBlock* r);
int WriteData(ControlBlock* r, const BYTE* data, int* length, bool escape);

// Telnet (telnet.cpp): the machine working on a record.
// Decodes `count` received bytes into `out` (room for `count`; may be `in`
// itself); returns the count of data bytes.
int TelnetReceive(ControlBlock* r, const BYTE* in, int count, BYTE* out);

// The log (connlog.cpp).
void LogLine(ControlBlock* r, const std::string& text);
void LogTimed(ControlBlock* r, const std::string& text);
void LogString(ControlBlock* r, UINT id, bool timed);
void LogWinsockError(ControlBlock* r, int error);
void LogWinsockCall(ControlBlock* r, int error, UINT callNameId);
int LogPacket(ControlBlock* r, const BYTE* data, int count, int direction, int mode, bool secret);
std::string WinsockErrorText(int error);

}  // namespace connapi
