// The APPC router's functions as tvappclink calls them (E32APPC.DLL). The
// stand-in (e32appc.cpp) reaches no APPC network: it talks to the scripted
// partner tools/appc-host over the Unix-domain socket named in E32APPC.INI.
#pragma once

#include <platform/win32.h>

#define EHNAPPCAPI TV_EXTERN_C TVAPI_EXPORT

// What-received codes of EHNAPPC_ReceiveImmediate.
#define EHNAPPC_DATA 0
#define EHNAPPC_DATACOMPLETE 1
#define EHNAPPC_DATAINCOMPLETE 2
#define EHNAPPC_RECEIVEDCONFIRM 3
#define EHNAPPC_RECEIVEDCONFIRMSEND 4
#define EHNAPPC_RECEIVEDCONFIRMDEALLOC 5
#define EHNAPPC_RECEIVEDSEND 6

// Return codes of the stand-in besides 0 (done): 7 nothing to receive,
// 18 the partner deallocated or went away, 20 not offered by this router.
#define EHNAPPC_RC_NOTHING 7
#define EHNAPPC_RC_DEALLOCATED 18
#define EHNAPPC_RC_UNSUPPORTED 20

typedef LONG(WINAPI* EHNAPPC_ALLOCATE)(HWND, WORD, WORD, WORD, LPCSTR, const BYTE*, WORD, const BYTE*, DWORD*);
typedef LONG(WINAPI* EHNAPPC_RECEIVEIMMEDIATE)(HWND, DWORD, WORD, WORD, BYTE*, BYTE*, BYTE*, WORD*);
typedef LONG(WINAPI* EHNAPPC_SENDDATA)(HWND, DWORD, WORD, const BYTE*, BYTE*);
typedef LONG(WINAPI* EHNAPPC_CONVCALL)(HWND, DWORD);
typedef LONG(WINAPI* EHNAPPC_DEALLOCATE)(HWND, DWORD, WORD);
typedef BOOL(WINAPI* EHNAPPC_ISROUTERLOADED)(HWND);
typedef LONG(WINAPI* EHNAPPC_GETDEFAULTSYSTEM)(HWND, LPSTR);
typedef LONG(WINAPI* EHNAPPC_QUERYSYSTEMS)(HWND, DWORD*, LPSTR);

// window, 271, 0, 1, host system (empty: the default one), 4-byte remote
// TP name, start-up record length and bytes, out conversation id.
EHNAPPCAPI LONG WINAPI EHNAPPC_Allocate(HWND window, WORD flags, WORD reserved, WORD syncLevel, LPCSTR system,
                                        const BYTE* tp, WORD recordLength, const BYTE* record, DWORD* conversation);
// One receive that never waits: at most `maxLength` bytes into `buffer`.
EHNAPPCAPI LONG WINAPI EHNAPPC_ReceiveImmediate(HWND window, DWORD conversation, WORD fill, WORD maxLength,
                                                BYTE* buffer, BYTE* what, BYTE* rts, WORD* length);
EHNAPPCAPI LONG WINAPI EHNAPPC_SendData(HWND window, DWORD conversation, WORD length, const BYTE* data, BYTE* rts);
EHNAPPCAPI LONG WINAPI EHNAPPC_PrepareToReceive(HWND window, DWORD conversation);
EHNAPPCAPI LONG WINAPI EHNAPPC_Confirmed(HWND window, DWORD conversation);
EHNAPPCAPI LONG WINAPI EHNAPPC_RqsToSend(HWND window, DWORD conversation);
EHNAPPCAPI LONG WINAPI EHNAPPC_Deallocate(HWND window, DWORD conversation, WORD type);
EHNAPPCAPI BOOL WINAPI EHNAPPC_IsRouterLoaded(HWND window);
// The default system's name (at most 63 characters) into `name`.
EHNAPPCAPI LONG WINAPI EHNAPPC_GetDefaultSystem(HWND window, LPSTR name);
// The partner's count of systems, and up to 32 names of 10 bytes each.
EHNAPPCAPI LONG WINAPI EHNAPPC_QuerySystems(HWND window, DWORD* count, LPSTR names);

// Offered by the router but not by the stand-in: each answers 20.
EHNAPPCAPI LONG WINAPI EHNAPPC_ExtendedAllocate(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_ReceiveAndWait(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_Confirm(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_SendError(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_Flush(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_GetCapabilities(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_QueryConvState(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_QueryUserId(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_GetAttributes(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_RemoteProgramStart(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_PostOnReceipt(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_PostOnRTS(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_CancelPost(void);
EHNAPPCAPI LONG WINAPI EHNAPPC_Cleanup(void);
