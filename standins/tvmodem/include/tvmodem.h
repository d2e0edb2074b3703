// The modem library, as the Telnet program binds it.
#pragma once

#include <platform/types.h>

#define TVMODEMAPI TV_EXTERN_C TVAPI_EXPORT

// Size of the modem description at the start of the serial block.
#define TVMODEM_RECORD_SIZE 596

// The modems of the ports: section "COM<n>" of this file (in the Windows
// folder), keys Init (258), AutoAnswer (259), HangUp (260), MaxSpeed (261),
// Connect (265), NoCarrier (268), Busy (269), Error (271), NoDialTone (273)
// or the parameter's number itself.
#define TVMODEM_PROFILE "TVMODEM.INI"

TVMODEMAPI int TVModemInitModemStruct(int port, void* modem, int port2);
TVMODEMAPI int TVModemSelectModem(HWND window, void* modem);
// The parameter's text (258 init, 259 auto-answer, 260 hang-up ...); empty
// when the modem has none. Returns its length.
TVMODEMAPI int TVModemGetCurModemParam(void* modem, int parameter, char* buffer, int size);
TVMODEMAPI int MDM_SetDefaultSerialParams(const void* serial, int size);
TVMODEMAPI int MDM_GetDefaultSerialParams(void* serial, int size);
