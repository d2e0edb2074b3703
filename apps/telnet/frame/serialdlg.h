// The serial line settings dialog and the routines around it: detecting a
// port, the modem library's default line parameters and "Set all".
#pragma once

#include "tnsettings.h"

#include <platform/types.h>

// Mode 0 works on settings 101 and 102; other modes on the blocks given
// (a profile's); mode 2 is port detection's and answers IDOK on any OK.
// Otherwise IDOK only when OK changed a field, else 0.
TV_INTERNAL int PREFSRL_DoAsyncSettings(HWND owner, int mode, TNSERIALBLOCK* serial, TNDIALBLOCK* dial);
TV_INTERNAL int PREFSRL_DetectSerialPort(HWND owner);
TV_INTERNAL int PREFSRL_LoadDefaultSerialParams(HWND owner);
TV_INTERNAL void PREFSRL_SaveDefaultSerialParams(HWND owner, const TNSERIALBLOCK* serial);
// Command 281.
TV_INTERNAL void PREFSRL_DoCommand(HWND frame);
// "Set all": every serial profile on `port` takes the line settings and the
// dialling time-out, method and redials given, keeping its own number.
// Returns how many profiles were changed.
TV_INTERNAL int PREFSRL_SetAllProfiles(HWND window, int port, const TNSERIALBLOCK* serial, const TNDIALBLOCK* dial);

// The 36-byte default-parameter record of the modem library.
#pragma pack(push, 1)
struct PREFSRL_DEFAULTS {
    INT answerMode;
    WORD port;
    WORD speed;
    CHAR parity;
    BYTE dataBits;
    BYTE reserved[2];
    INT parityCheck;
    INT stopBits;
    INT flowControl;
    WORD rxBufK;
    WORD txBufK;
    INT setDtr;
    INT setRts;
};
#pragma pack(pop)
static_assert(sizeof(PREFSRL_DEFAULTS) == 36);
