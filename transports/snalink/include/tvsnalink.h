// The SNA layer (TVSNALINK.DLL, library id 104): the secondary end of SNA
// sessions over the coax data link (TVDFTLINK.DLL, id 103) or the 802.2
// library (TVLLC.DLL, id 108), driven by its caller through comm_SNA and by
// the notifications it posts to the caller's window.
#pragma once

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

#define TVSNAAPI TV_EXTERN_C TVAPI_EXPORT

// comm_SNA codes.
enum : int {
    SNA_NOP = 18689,
    SNA_FLUSH_TRACE = 18690,
    SNA_CONFIGURE = 22785,
    SNA_LLC_SESSION = 22786,
    SNA_COAX_START = 22787,
    SNA_COAX_END = 22788,
    SNA_START_LINK = 22800,
    SNA_START_TIMERS = 22801,
    SNA_RELEASE = 22816,
    SNA_ENTER = 22817,
    SNA_TOGGLE_PARTNER = 22818,
    SNA_SIGNAL = 22819,
    SNA_CLEAR_FLAGS = 22820,
    SNA_NOP2 = 22821,
    SNA_ATTENTION = 22822,
    SNA_STRUCTURED = 22835,
    SNA_INBOUND_PUMP = 22880,
    SNA_OUTBOUND_PUMP = 22881,
    SNA_PIU_TRACE = 22882,
    SNA_STOP_TIMERS = 22896,
    SNA_RESET = 22929,
    SNA_UNBIND = 22937,
};

// Notifications posted to the caller's window (lParam 0).
#define WM_SNA_STATUS 4100
#define WM_SNA_INBOUND 4106
#define WM_SNA_OUTBOUND 4107

// Reports to the SNA core (TVSNACORE.DLL ordinal 20) and its trace codes
// (ordinal 21).
enum : int {
    SNACORE_FMD = 23072,
    SNACORE_GET_DATA = 23093,
    SNACORE_LINK_FAILED = 23108,
    SNACORE_CHECK = 23109,
    SNACORE_SLOW_TIMER = 23124,
    SNACORE_NOTIFY_RESPONSE = 23125,
    SNACORE_BIND_CHECK = 23191,
    SNACORE_UNBIND = 23192,
    SNACORE_SESSION_UP = 23193,
    SNACORE_TRACE_OUT = 21536,
    SNACORE_TRACE_IN = 21537,
};

// Offsets in the caller's configuration block (SNA_CONFIG).
enum : int {
    SNACFG_KIND = 0x01,
    SNACFG_LLC_VALUE = 0x06,
    SNACFG_PIU_TRACE = 0x0B,
    SNACFG_LL_TRACE = 0x0D,
    SNACFG_PORT = 0x10,
    SNACFG_SEGMENT = 0x12,
    SNACFG_LLC_PARMS = 0x15,  // 0x15-0x21, passed on unchanged
    SNACFG_FRAME_SIZE = 0x24,
    SNACFG_LINK_TYPE = 0x2D,
    SNACFG_SIZE = 0x30,
};

// Offsets in the 802.2 open block (156 bytes).
enum : int {
    SNALLC_KIND = 0x50,
    SNALLC_VALUE = 0x78,
    SNALLC_PARMS = 0x8C,  // 0x8C-0x98 from configuration 0x15-0x21
    SNALLC_FRAME_CODE = 0x99,
    SNALLC_FRAME_SIZE = 0x9A,
    SNALLC_SIZE = 156,
};

// Arguments carrying addresses are pointer-sized; the others 32-bit.
TVSNAAPI SHORT comm_SNA(DWORD code, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, ULONG_PTR data);
TVSNAAPI void CALLBACK comm_TimerDFT(HWND window, UINT message, UINT_PTR id, DWORD time);
TVSNAAPI int Do_Int(int link);

// The SNA core's entries as this layer calls them.
typedef int (*SNACORE_REPORT)(DWORD code, DWORD session, DWORD a, DWORD b, DWORD c, ULONG_PTR d, ULONG_PTR data);
typedef int (*SNACORE_TRACE)(DWORD code, DWORD session, DWORD zero1, DWORD zero2, DWORD length, const void* record);
