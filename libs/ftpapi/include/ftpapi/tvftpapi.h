// tvftpapi: asynchronous FTP client sessions and a small FTP server. Every
// step arrives as the caller's message, wParam the session, lParam the code
// (high word) and a status (low word), both signed 16-bit. Exported by name
// with C linkage; FTPTaskWndProc also at ordinal 100.
#pragma once

#include <platform/win32.h>

#ifndef FTPAPI
#define FTPAPI TV_EXTERN_C TVAPI_EXPORT
#endif

// ---- Results and statuses ---------------------------------------------------
#define FTP_OK 0
#define FTPERR_FILE (-1)         // the local file could not be opened or written
#define FTPERR_HANDLE (-3)       // a handle could not be locked, or no memory
#define FTPERR_WINDOW (-4)       // the hidden task window could not be created
#define FTPERR_ACCEPT (-5)       // accepting a connection failed
#define FTPERR_CONNECT (-6)      // a connection could not be started
#define FTPERR_LISTEN (-7)       // no listening socket, or no receiver on the port
#define FTPERR_MULTILINE (-8)    // a reply's final line carries another code
#define FTPERR_POST (-9)         // a message could not be posted
#define FTPERR_NOOWNER (-10)     // no session owns an event's socket (handlers only)
#define FTPERR_TYPE (-11)        // TVFTPSetType: unknown type name
#define FTPERR_LOOKUP (-13)      // the host lookup could not be started
#define FTPERR_ARGUMENT (-14)    // argument refused: CR or LF, too long, missing

// ---- Notification codes -----------------------------------------------------
// 1..34: the command index of a reply or failure (server side: command code).
#define FTPEV_CONNECTED 35
#define FTPEV_CLOSED 36
#define FTPEV_UNSOLICITED 37
#define FTPEV_REPLYSENT 38
#define FTPEV_CMDSENT 39
#define FTPEV_PROGRESS 40
#define FTPEV_DATAOPEN (-20)
// Server-side statuses.
#define FTPS_COMMAND (-22)       // a command line arrived
#define FTPS_DATAOPEN (-20)
#define FTPS_DATADONE (-21)
#define FTPS_DATAABORT (-12)

// High-level operations (code of their one final notification).
#define FTPSEQ_LOGIN 100
#define FTPSEQ_LIST 101
#define FTPSEQ_NAMELIST 102
#define FTPSEQ_GET 103
#define FTPSEQ_PUT 104
#define FTPSEQ_RENAME 105
#define FTPSEQ_APPEND 106
#define FTPSEQ_PUTUNIQUE 107
#define FTPSEQ_GETAPPEND 108

#define FTP_DIALECT_MVS 2408

// Command indices (also the server's command codes).
#define FTPC_ABOR 1
#define FTPC_ACCT 2
#define FTPC_ALLO 3
#define FTPC_APPE 4
#define FTPC_CDUP 5
#define FTPC_CWD 6
#define FTPC_DELE 7
#define FTPC_HELP 8
#define FTPC_LIST 9
#define FTPC_MKD 10
#define FTPC_MODE 11
#define FTPC_NLST 12
#define FTPC_NOOP 13
#define FTPC_PASS 14
#define FTPC_PASV 15
#define FTPC_PORT 16
#define FTPC_PWD 17
#define FTPC_QUIT 18
#define FTPC_REIN 19
#define FTPC_REST 20
#define FTPC_RETR 21
#define FTPC_RMD 22
#define FTPC_RNFR 23
#define FTPC_RNTO 24
#define FTPC_SITE 25
#define FTPC_SMNT 26
#define FTPC_STAT 27
#define FTPC_STOR 28
#define FTPC_STOU 29
#define FTPC_STRU 30
#define FTPC_SYST 31
#define FTPC_TYPE 32
#define FTPC_USER 33
#define FTPC_QUOTE 34

// Session flags (for the curious; the record itself is private).
#define FTPF_CLIENT 0x1
#define FTPF_REPLYDUE 0x10
#define FTPF_PRELIM 0x100
#define FTPF_SENDING 0x1000
#define FTPF_DATADONE 0x4000
#define FTPF_PASVARMED 0x10000

// The parts of a notification's lParam.
#define FTP_EVCODE(lp) (static_cast<short>(HIWORD(static_cast<DWORD>(lp))))
#define FTP_EVSTATUS(lp) (static_cast<short>(LOWORD(static_cast<DWORD>(lp))))

// ---- Sessions -----------------------------------------------------------------
FTPAPI LRESULT CALLBACK FTPTaskWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
FTPAPI int WINAPI TVFTPOpenSender(HWND notify, UINT message, LPCSTR host, int port);
FTPAPI int WINAPI TVFTPClose(int session);
FTPAPI int WINAPI TVFTPPeerAddress(int session, LPSTR buffer);
FTPAPI int WINAPI TVFTPGetVersion(LPSTR buffer, int size);

// ---- Commands -------------------------------------------------------------------
FTPAPI int WINAPI TVFTPSendCommand(int session, int index, LPCSTR argument);
FTPAPI int WINAPI TVFTPAbort(int session);
FTPAPI int WINAPI TVFTPAccount(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPAllocate(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPAppend(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPChangeDirUp(int session);
FTPAPI int WINAPI TVFTPChangeDir(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPDelete(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPHelp(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPList(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPMakeDir(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPMode(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPNameList(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPNoop(int session);
FTPAPI int WINAPI TVFTPPassword(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPPassive(int session);
FTPAPI int WINAPI TVFTPPort(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPPrintDir(int session);
FTPAPI int WINAPI TVFTPQuit(int session);
FTPAPI int WINAPI TVFTPReinit(int session);
FTPAPI int WINAPI TVFTPRestart(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPRetrieve(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPRemoveDir(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPRenameFrom(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPRenameTo(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPSite(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPStructMount(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPStatus(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPStore(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPStoreUnique(int session);
FTPAPI int WINAPI TVFTPStructure(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPSystem(int session);
FTPAPI int WINAPI TVFTPType(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPUsername(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPQuote(int session, LPCSTR text);

// ---- Replies ----------------------------------------------------------------------
FTPAPI int WINAPI TVFTPReply(int session, LPSTR buffer);  // buffer of 4096 bytes
FTPAPI int WINAPI TVFTPGreetingEx(int session, LPSTR buffer, int size);
FTPAPI int WINAPI TVFTPGreeting(int session, LPSTR buffer);  // buffer of 128 bytes
FTPAPI int WINAPI TVPassLog(int session, HWND log);

// ---- Data connections and files -----------------------------------------------------
FTPAPI int WINAPI TVFTPOpenPort(int session, int port, LPSTR buffer);  // buffer of 24 bytes
FTPAPI int WINAPI TVFTPRecvFile(int session, LPCSTR file, BOOL append);
FTPAPI int WINAPI TVFTPSendFile(int session, LPCSTR file);
FTPAPI int WINAPI TVFTPCloseData(int session);
FTPAPI int WINAPI TVFTPSetType(int session, LPCSTR name);
FTPAPI int WINAPI TVFTPSetDataSize(int session, int size);
FTPAPI LPSTR WINAPI TVFTPDataLock(int session);
FTPAPI int WINAPI TVFTPDataUnlock(int session);
FTPAPI int WINAPI TVFTPGetListSize(int session);

// ---- High-level operations -------------------------------------------------------------
FTPAPI int WINAPI TVFTPLogin(HWND notify, UINT message, LPCSTR host, int port, LPCSTR user, LPCSTR password);
FTPAPI int WINAPI TVFTPGetList(int session, LPCSTR path);
FTPAPI int WINAPI TVFTPGetNameList(int session, LPCSTR path);
FTPAPI int WINAPI TVFTPGetFile(int session, LPCSTR remote, LPCSTR local);
FTPAPI int WINAPI TVFTPGetFileAppend(int session, LPCSTR remote, LPCSTR local);
FTPAPI int WINAPI TVFTPPutFile(int session, LPCSTR local, LPCSTR remote);
FTPAPI int WINAPI TVFTPPutFileAppend(int session, LPCSTR local, LPCSTR remote);
FTPAPI int WINAPI TVFTPPutFileUnique(int session, LPCSTR local);
FTPAPI int WINAPI TVFTPRenameFile(int session, LPCSTR oldName, LPCSTR newName);

// ---- Server side -----------------------------------------------------------------------
FTPAPI int WINAPI TVFTPOpenReceiver(HWND notify, UINT message, int port);
FTPAPI int WINAPI TVFTPCloseReceiver(int port);
FTPAPI int WINAPI TVFTPCommandCode(LPCSTR line);
FTPAPI int WINAPI TVFTPCommandArg(int session, LPSTR buffer);  // buffer of 512 bytes
FTPAPI int WINAPI TVFTPSendReply(int session, int code, LPCSTR text, LPARAM unused);
FTPAPI int WINAPI TVFTPBlockingSendReply(int session, int code, LPCSTR text, LPARAM unused);
FTPAPI int WINAPI TVFTPParsePort(LPCSTR text);
FTPAPI int WINAPI TVFTPSetDataPort(int session, LPCSTR text);
FTPAPI int WINAPI TVFTPOpenDataSender(int session);
