// The WinAPPC interface as tvappclink calls it (WAPPC32.DLL): verb control
// blocks handed to APPC() by opcode, and the start-up, clean-up and
// configuration calls. The blocks keep the fields tvappclink fills and reads
// at their places up to the first address; addresses are pointer-sized here,
// so the fields from an address on move by its alignment. The stand-in
// (wappc32.cpp) reaches no APPC network: it talks to tools/appc-host over
// the Unix-domain socket named in WAPPC32.INI.
#pragma once

#include <platform/win32.h>

#include <cstddef>

#define WINAPPCAPI TV_EXTERN_C TVAPI_EXPORT

#define AP_TP_STARTED 20
#define AP_MC_ALLOCATE 1
#define AP_MC_CONFIRMED 4
#define AP_MC_DEALLOCATE 5
#define AP_MC_PREPARE_TO_RECEIVE 10
#define AP_MC_RECEIVE_IMMEDIATE 12
#define AP_MC_REQUEST_TO_SEND 14
#define AP_MC_SEND_DATA 15
#define AP_TP_ENDED 19

// Primary codes of the stand-in besides 0: 0x1400 nothing to receive,
// 0x0300 the partner deallocated or went away, 0x0100 a verb it does not know.
#define WINAPPC_RC_NOTHING 0x1400
#define WINAPPC_RC_DEALLOCATED 0x0300
#define WINAPPC_RC_BAD_VERB 0x0100

// GetAppcConfig's status word while its answer is still on its way.
#define WINAPPC_CONFIG_PENDING 0xFFFF

struct WAPPC_HEADER {
    WORD opcode;
    BYTE opext;
    BYTE reserved1;
    WORD primary_rc;
    WORD reserved2;
    DWORD secondary_rc;
};

struct TP_STARTED_VCB {
    WAPPC_HEADER h;
    BYTE lu_alias[8];
    BYTE tp_id[8];
    BYTE tp_name[64];
};

struct TP_ENDED_VCB {
    WAPPC_HEADER h;
    BYTE tp_id[8];
    BYTE type;
    BYTE reserved[3];
};

struct MC_ALLOCATE_VCB {
    WAPPC_HEADER h;
    BYTE tp_id[8];
    DWORD conv_id;
    BYTE reserved3;
    BYTE sync_level;
    BYTE reserved4[2];
    BYTE rtn_ctl;
    BYTE reserved5[11];
    BYTE plu_alias[8];
    BYTE mode_name[8];
    BYTE tp_name[64];
    BYTE security;
    BYTE reserved6[11];
    BYTE pwd[10];
    BYTE user_id[10];
    WORD pip_dlen;
    BYTE* pip_dptr;
};

struct MC_CONV_VCB {  // MC_CONFIRMED, MC_REQUEST_TO_SEND
    WAPPC_HEADER h;
    BYTE tp_id[8];
    DWORD conv_id;
};

struct MC_DEALLOCATE_VCB {
    WAPPC_HEADER h;
    BYTE tp_id[8];
    DWORD conv_id;
    BYTE reserved3;
    BYTE dealloc_type;
    BYTE reserved4[6];
};

struct MC_PREPARE_TO_RECEIVE_VCB {
    WAPPC_HEADER h;
    BYTE tp_id[8];
    DWORD conv_id;
    BYTE reserved3[4];
};

struct MC_RECEIVE_IMMEDIATE_VCB {
    WAPPC_HEADER h;
    BYTE tp_id[8];
    DWORD conv_id;
    WORD what_rcvd;
    BYTE reserved3;
    BYTE fill;
    BYTE rts_rcvd;
    BYTE reserved4;
    WORD max_len;
    WORD dlen;
    BYTE* dptr;
};

struct MC_SEND_DATA_VCB {
    WAPPC_HEADER h;
    BYTE tp_id[8];
    DWORD conv_id;
    BYTE rts_rcvd;
    BYTE reserved3;
    WORD dlen;
    BYTE* dptr;
    BYTE type;
};

static_assert(offsetof(WAPPC_HEADER, primary_rc) == 4 && offsetof(WAPPC_HEADER, secondary_rc) == 8);
static_assert(sizeof(TP_STARTED_VCB) == 92 && offsetof(TP_STARTED_VCB, tp_id) == 20 &&
              offsetof(TP_STARTED_VCB, tp_name) == 28);
static_assert(sizeof(TP_ENDED_VCB) == 24 && offsetof(TP_ENDED_VCB, type) == 20);
static_assert(offsetof(MC_ALLOCATE_VCB, conv_id) == 20 && offsetof(MC_ALLOCATE_VCB, sync_level) == 25 &&
              offsetof(MC_ALLOCATE_VCB, rtn_ctl) == 28 && offsetof(MC_ALLOCATE_VCB, plu_alias) == 40 &&
              offsetof(MC_ALLOCATE_VCB, mode_name) == 48 && offsetof(MC_ALLOCATE_VCB, tp_name) == 56 &&
              offsetof(MC_ALLOCATE_VCB, security) == 120 && offsetof(MC_ALLOCATE_VCB, pwd) == 132 &&
              offsetof(MC_ALLOCATE_VCB, user_id) == 142 && offsetof(MC_ALLOCATE_VCB, pip_dlen) == 152);
static_assert(sizeof(MC_CONV_VCB) == 24 && offsetof(MC_DEALLOCATE_VCB, dealloc_type) == 25);
static_assert(offsetof(MC_RECEIVE_IMMEDIATE_VCB, what_rcvd) == 24 && offsetof(MC_RECEIVE_IMMEDIATE_VCB, fill) == 27 &&
              offsetof(MC_RECEIVE_IMMEDIATE_VCB, rts_rcvd) == 28 && offsetof(MC_RECEIVE_IMMEDIATE_VCB, max_len) == 30 &&
              offsetof(MC_RECEIVE_IMMEDIATE_VCB, dlen) == 32);
static_assert(offsetof(MC_SEND_DATA_VCB, rts_rcvd) == 24 && offsetof(MC_SEND_DATA_VCB, dlen) == 26);

typedef void(WINAPI* WINAPPC_APPC)(void*);
typedef int(WINAPI* WINAPPC_STARTUP)(WORD, void*);
typedef BOOL(WINAPI* WINAPPC_CLEANUP)(void);
typedef BOOL(WINAPI* WINAPPC_ISBLOCKING)(void);
typedef int(WINAPI* WINAPPC_GETCONFIG)(HWND, LPCSTR, LPCSTR, DWORD*, int, BYTE*, WORD*);

// One verb: the block's opcode chooses it; the return codes come back in it.
WINAPPCAPI void WINAPI APPC(void* vcb);
// Not offered by the stand-in: answers 0 (no request made).
WINAPPCAPI HANDLE WINAPI WinAsyncAPPC(HWND window, void* vcb);
// 0 when the partner is there; 1 otherwise.
WINAPPCAPI int WINAPI WinAPPCStartup(WORD version, void* data);
// Also drops configuration answers still on their way.
WINAPPCAPI BOOL WINAPI WinAPPCCleanup(void);
WINAPPCAPI BOOL WINAPI WinAPPCIsBlocking(void);
WINAPPCAPI int WINAPI GetAppcReturnCode(void* vcb, UINT size, LPSTR text);
// The partners for local LU `localLu` and mode `mode`: at most `max`
// entries of 9 bytes into `entries`, the count in *count; *status is 0 when
// done, WINAPPC_CONFIG_PENDING while the answer is on its way (it is then
// written later, from another thread), 1 when the partner is not there.
WINAPPCAPI int WINAPI GetAppcConfig(HWND window, LPCSTR localLu, LPCSTR mode, DWORD* count, int max, BYTE* entries,
                                    WORD* status);
