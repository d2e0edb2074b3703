// Dynamic data exchange, client side: conversations with the services the
// floor provides (the Program Manager service, which keeps program groups
// and items as desktop entries of the user's applications folder).
#pragma once

#include <platform/types.h>
#include <platform/errors.h>

TV_DECLARE_HANDLE(HCONV);
TV_DECLARE_HANDLE(HSZ);
TV_DECLARE_HANDLE(HDDEDATA);

typedef struct tagCONVCONTEXT {
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
    BYTE qos[12];
} CONVCONTEXT, *PCONVCONTEXT;

typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                        ULONG_PTR dwData1, ULONG_PTR dwData2);

// Transaction types.
#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000
#define XTYPF_NOBLOCK 0x0002
#define XTYP_ADVSTART (0x0030 | XCLASS_BOOL)
#define XTYP_ADVSTOP (0x0040 | XCLASS_NOTIFICATION)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_POKE (0x0090 | XCLASS_FLAGS)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)

// DdeInitialize command and filter flags.
#define APPCLASS_STANDARD 0x00000000
#define APPCMD_CLIENTONLY 0x00000010
#define CBF_FAIL_SELFCONNECTIONS 0x00001000
#define CBF_FAIL_CONNECTIONS 0x00002000
#define CBF_FAIL_ADVISES 0x00004000
#define CBF_FAIL_EXECUTES 0x00008000
#define CBF_FAIL_POKES 0x00010000
#define CBF_FAIL_REQUESTS 0x00020000
#define CBF_FAIL_ALLSVRXACTIONS 0x0003F000
#define CBF_SKIP_ALLNOTIFICATIONS 0x003C0000

// Code pages of string handles.
#define CP_WINANSI 1004
#define CP_WINUNICODE 1200

// Error numbers of DdeGetLastError.
#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_BUSY 0x4001
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_REENTRANCY 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNADVACKTIMEOUT 0x4010
#define DMLERR_UNFOUND_QUEUE_ID 0x4011

// Results of an execute or poke.
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000

#define HDATA_APPOWNED 0x0001

#ifndef CF_TEXT
#define CF_TEXT 1
#endif

WINUSERAPI UINT DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
WINUSERAPI BOOL DdeUninitialize(DWORD idInst);
WINUSERAPI UINT DdeGetLastError(DWORD idInst);
WINUSERAPI HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage);
WINUSERAPI BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
WINUSERAPI DWORD DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);
WINUSERAPI HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC);
WINUSERAPI BOOL DdeDisconnect(HCONV hConv);
WINUSERAPI HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt,
                                        UINT afCmd);
WINUSERAPI DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
WINUSERAPI LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize);
WINUSERAPI BOOL DdeUnaccessData(HDDEDATA hData);
WINUSERAPI BOOL DdeFreeDataHandle(HDDEDATA hData);
WINUSERAPI HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt,
                                         UINT wType, DWORD dwTimeout, LPDWORD pdwResult);
#define DdeInitialize DdeInitializeA
#define DdeCreateStringHandle DdeCreateStringHandleA
#define DdeQueryString DdeQueryStringA

#ifdef __cplusplus
#include <functional>
#include <optional>
#include <string>

namespace platform::dde {

// A service of the floor, reached through DdeConnect by its name. The
// Program Manager service ("PROGMAN") is built in; tests put one of their own
// in its place to see what a client sends.
struct Service {
    // Whether a conversation on `topic` is accepted.
    std::function<bool(const std::string& topic)> connect;
    // An execute transaction's command text (its terminating zero removed);
    // true when the service carried it out.
    std::function<bool(const std::string& topic, const std::string& command)> execute;
    // A request for `item`: the data (CF_TEXT, terminator included), or none.
    std::function<std::optional<std::string>(const std::string& topic, const std::string& item)> request;
};

// Replaces (or with an empty function set, withdraws) the service of that
// name for this process; names are compared without regard to case.
TV_INTERNAL void SetService(const std::string& name, std::optional<Service> service);

// The folder the Program Manager service keeps its groups in (the user's
// applications folder); empty when the user has none.
TV_INTERNAL std::string ProgramManagerFolder();

}  // namespace platform::dde
#endif
