// Run-time binding of the libraries the program loads on first use. Every
// bound function is a program-wide pointer, null while it is not bound.
#pragma once

#include <platform/types.h>

#include <tvdiag.h>
#include <tvmodem.h>
#include <tvrecorder.h>
#include <tvtoolbox.h>
#include <tvxferproto.h>

using TNPROC = void (*)();

// The connection library's functions, typed by their callers.
enum TnConnFunction {
    // Each value is an index into pCONN and into the name list in ptrsdefs.cpp, which must keep
    // the same order. A new function goes into both at the same position, ahead of TNCONN_COUNT,
    // which sizes both arrays.
    TNCONN_Status, TNCONN_Error, TNCONN_Shutdown, TNCONN_TelnetCmdAYT, TNCONN_IsValidID,
    TNCONN_InitConnectionData, TNCONN_TelnetState, TNCONN_Startup, TNCONN_GetCaps, TNCONN_Read,
    TNCONN_SetFlag, TNCONN_TCPAccept, TNCONN_ClearFlag, TNCONN_Connect, TNCONN_TCPListen,
    TNCONN_Disconnect, TNCONN_TelnetCmdBreak, TNCONN_TelnetCmdTransmitBinary, TNCONN_GetErrorStr,
    TNCONN_Write, TNCONN_InvalidID, TNCONN_TelnetCmdCommand, TNCONN_TelnetCmdCmd,
    // Passwords leave through the write that keeps them out of the log;
    // a resized terminal tells the host its new size.
    TNCONN_WriteSecret, TNCONN_TelnetCmdWindowSize,
    // Urgent data of plain connections (the rlogin window-size request).
    TNCONN_ReadUrgent, TNCONN_COUNT
};
// The entries have a placeholder type without parameters or result. A caller has to cast an entry
// to the function's real type before calling it.
TV_INTERNAL extern TNPROC pCONN[TNCONN_COUNT];

// Pointer types of the bound functions.
using PFN_SetDefaultBufferSizeTVI = decltype(&::SetDefaultBufferSizeTVI);
using PFN_PortOpenMSWin32 = decltype(&::PortOpenMSWin32);
using PFN_GetCd = decltype(&::GetCd);
using PFN_WriteBufferTimed = decltype(&::WriteBufferTimed);
using PFN_CompuServeBPlusRespond = decltype(&::CompuServeBPlusRespond);
using PFN_TVModemInitModemStruct = decltype(&::TVModemInitModemStruct);
using PFN_TVModemSelectModem = decltype(&::TVModemSelectModem);
using PFN_TVModemGetCurModemParam = decltype(&::TVModemGetCurModemParam);
using PFN_MDM_SetDefaultSerialParams = decltype(&::MDM_SetDefaultSerialParams);
using PFN_MDM_GetDefaultSerialParams = decltype(&::MDM_GetDefaultSerialParams);
using PFN_TVDiagnoseSerialPorts = decltype(&::TVDiagnoseSerialPorts);
using PFN_REC_Init = decltype(&::REC_Init);
using PFN_REC_InitKb = decltype(&::REC_InitKb);
using PFN_REC_Start = decltype(&::REC_Start);
using PFN_REC_Stop = decltype(&::REC_Stop);
using PFN_REC_Pause = decltype(&::REC_Pause);
using PFN_REC_Clean = decltype(&::REC_Clean);
using PFN_REC_Insert = decltype(&::REC_Insert);
using PFN_REC_GetFileName = decltype(&::REC_GetFileName);
using PFN_REC_IsRecording = decltype(&::REC_IsRecording);
using PFN_REC_IsPaused = decltype(&::REC_IsPaused);
using PFN_REC_OnKbMsg = decltype(&::REC_OnKbMsg);
using PFN_REC_WriteAlias = decltype(&::REC_WriteAlias);
using PFN_REC_WriteBPKey = decltype(&::REC_WriteBPKey);
using PFN_REC_SetSelFlag = decltype(&::REC_SetSelFlag);
using PFN_REC_SetSelData = decltype(&::REC_SetSelData);
using PFN_REC_KbLock = decltype(&::REC_KbLock);
using PFN_REC_SetLastLine = decltype(&::REC_SetLastLine);
using PFN_REC_Add2Buffer = decltype(&::REC_Add2Buffer);
using PFN_REC_InitTelnet = decltype(&::REC_InitTelnet);
using PFN_REC_WriteCONNTelnet = decltype(&::REC_WriteCONNTelnet);
using PFN_REC_RunVBAScript = decltype(&::REC_RunVBAScript);
using PFN_REC_DebugVBAScript = decltype(&::REC_DebugVBAScript);
using PFN_REC_InitVBA = decltype(&::REC_InitVBA);
using PFN_REC_SetCmdLine = decltype(&::REC_SetCmdLine);
using PFN_REC_SetScriptMode = decltype(&::REC_SetScriptMode);
using PFN_REC_InitScriptMode = decltype(&::REC_InitScriptMode);

// Holds function pointers and nothing else, because binding overwrites the struct as a plain array
// of addresses. The members must keep the order of the name list; the compiler checks their
// number, not their order. The same holds for TnModem and TnRecorder.
struct TnXferProto {
    PFN_SetDefaultBufferSizeTVI SetDefaultBufferSizeTVI;
    PFN_PortOpenMSWin32 PortOpenMSWin32;
    PFN_GetCd GetCd;
    PFN_WriteBufferTimed WriteBufferTimed;
    PFN_CompuServeBPlusRespond CompuServeBPlusRespond;
};
// Filled in one step by PTRSDEFS_BindModemLibrary, so its members are either all set or all null.
struct TnModem {
    PFN_TVModemInitModemStruct TVModemInitModemStruct;
    PFN_TVModemSelectModem TVModemSelectModem;
    PFN_TVModemGetCurModemParam TVModemGetCurModemParam;
    PFN_MDM_SetDefaultSerialParams MDM_SetDefaultSerialParams;
    PFN_MDM_GetDefaultSerialParams MDM_GetDefaultSerialParams;
};
// Filled by PTRSDEFS_BindSerialDiagnosis from a library of its own, separate from the one behind
// TnXferProto.
struct TnDiag {
    PFN_TVDiagnoseSerialPorts TVDiagnoseSerialPorts;
};
// PTRSDEFS_BindRecorder fills this and then starts the recorder. Most work goes through the handle
// that REC_Init returns, which is kept in the session.
struct TnRecorder {
    PFN_REC_Init REC_Init;
    PFN_REC_InitKb REC_InitKb;
    PFN_REC_Start REC_Start;
    PFN_REC_Stop REC_Stop;
    PFN_REC_Pause REC_Pause;
    PFN_REC_Clean REC_Clean;
    PFN_REC_Insert REC_Insert;
    PFN_REC_GetFileName REC_GetFileName;
    PFN_REC_IsRecording REC_IsRecording;
    PFN_REC_IsPaused REC_IsPaused;
    PFN_REC_OnKbMsg REC_OnKbMsg;
    PFN_REC_WriteAlias REC_WriteAlias;
    PFN_REC_WriteBPKey REC_WriteBPKey;
    PFN_REC_SetSelFlag REC_SetSelFlag;
    PFN_REC_SetSelData REC_SetSelData;
    PFN_REC_KbLock REC_KbLock;
    PFN_REC_SetLastLine REC_SetLastLine;
    PFN_REC_Add2Buffer REC_Add2Buffer;
    PFN_REC_InitTelnet REC_InitTelnet;
    PFN_REC_WriteCONNTelnet REC_WriteCONNTelnet;
    PFN_REC_RunVBAScript REC_RunVBAScript;
    PFN_REC_DebugVBAScript REC_DebugVBAScript;
    PFN_REC_InitVBA REC_InitVBA;
    PFN_REC_SetCmdLine REC_SetCmdLine;
    PFN_REC_SetScriptMode REC_SetScriptMode;
    PFN_REC_InitScriptMode REC_InitScriptMode;
};
// These are null before the first successful bind, after a bind that failed on a missing name, and
// after PTRSDEFS_UnbindAll. Check the binder's result before calling through them.
TV_INTERNAL extern TnXferProto gXferProto;
TV_INTERNAL extern TnModem gModem;
TV_INTERNAL extern TnDiag gDiag;
TV_INTERNAL extern TnRecorder gRecorder;

// The loaded modules, null while not loaded.
TV_INTERNAL HMODULE PTRSDEFS_Module(int libraryId);

// Loads a library with the hourglass up and tells the user when that fails, returning null. The
// module is not remembered here, so the caller has to keep it and free it.
TV_INTERNAL HMODULE TN_LoadLibraryById(HWND window, int libraryId);
// Nonzero shows the hourglass and 0 removes it. Calls come in pairs and do not nest.
TV_INTERNAL void TN_Hourglass(HWND window, int on);
// Whether TN_Hourglass shows the hourglass now.
TV_INTERNAL int TN_HourglassShown();
// The binders return 1 when every name was found and 0 otherwise. By then the user has already
// been told, so the caller need not show a message of its own.
TV_INTERNAL int PTRSDEFS_BindConnectionLibrary(HWND window);
// Binds gXferProto; the modem functions and the port diagnosis have binders and libraries of their
// own.
TV_INTERNAL int PTRSDEFS_BindSerialLibrary(HWND window);
TV_INTERNAL int PTRSDEFS_BindModemLibrary(HWND window);
TV_INTERNAL int PTRSDEFS_BindSerialDiagnosis(HWND window);
// May be called before each use: once the recorder is loaded it returns 1 and does not initialise
// it again. The keyboard map record and the recording mode setting are read at the first
// successful call.
TV_INTERNAL int PTRSDEFS_BindRecorder(HWND window);
// After this call a binder can be used again and loads its library anew.
TV_INTERNAL void PTRSDEFS_UnbindAll();
