// Libraries loaded by id on first use. Every name is checked when it is
// bound: a library that lacks one is refused as a whole, so no caller ever
// finds a null pointer where it expects a function.
#include "ptrsdefs.h"

#include "aftbind.h"

#include "porting.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnstrings.h"

#include <platform/errors.h>
#include <platform/strings.h>

#include <cstddef>
#include <cstring>

// Indexed by TnConnFunction. Like the structs below it starts out all null, being static storage.
TNPROC pCONN[TNCONN_COUNT];
TnXferProto gXferProto;
TnModem gModem;
TnDiag gDiag;
TnRecorder gRecorder;

namespace {

// The order must match TnConnFunction, since entry i is bound into pCONN[i]. A name too few would
// still compile and leave a null entry at the end.
constexpr const char* kConnNames[TNCONN_COUNT] = {
    "CONNStatus", "CONNError", "CONNShutdown", "CONNTelnetCmdAYT", "CONNIsValidID", "CONNInitConnectionData",
    "CONNTelnetState", "CONNStartup", "CONNGetCaps", "CONNRead", "CONNSetFlag", "CONNTCPAccept", "CONNClearFlag",
    "CONNConnect", "CONNTCPListen", "CONNDisconnect", "CONNTelnetCmdBreak", "CONNTelnetCmdTransmitBinary",
    "CONNGetErrorStr", "CONNWrite", "CONNInvalidID", "CONNTelnetCmdCommand", "CONNTelnetCmdCmd",
    "CONNWriteSecret", "CONNTelnetCmdWindowSize", "CONNReadUrgent",
};
// Names stand in the order of the TnXferProto members, because the found addresses are copied over
// the struct as one block.
constexpr const char* kXferNames[] = {"SetDefaultBufferSizeTVI", "PortOpenMSWin32", "GetCd", "WriteBufferTimed",
                                      "CompuServeBPlusRespond"};
constexpr const char* kModemNames[] = {"TVModemInitModemStruct", "TVModemSelectModem", "TVModemGetCurModemParam",
                                       "MDM_SetDefaultSerialParams", "MDM_GetDefaultSerialParams"};
constexpr const char* kDiagNames[] = {"TVDiagnoseSerialPorts"};
constexpr const char* kTransferNames[] = {
    "AFT_Create",  "AFT_Destroy",   "AFT_SendFiles", "AFT_ReceiveFiles", "AFT_SendFiles_Short", "AFT_ReceiveFiles_Short",
    "AFT_ReadConfig", "AFT_Reset", "AFT_SendDlg", "AFT_ReceiveDlg", "AFTVersion",
};
// The binding's function pointers must lie in one run from AFT_Create up to handle, with one name
// for each. Other members cannot go between them.
static_assert(sizeof kTransferNames / sizeof *kTransferNames ==
              (offsetof(AFT_BINDING, handle) - offsetof(AFT_BINDING, AFT_Create)) / sizeof(void*));
constexpr const char* kRecorderNames[] = {
    "REC_Init", "REC_InitKb", "REC_Start", "REC_Stop", "REC_Pause", "REC_Clean", "REC_Insert",
    "REC_GetFileName", "REC_IsRecording", "REC_IsPaused", "REC_OnKbMsg", "REC_WriteAlias", "REC_WriteBPKey",
    "REC_SetSelFlag", "REC_SetSelData", "REC_KbLock", "REC_SetLastLine", "REC_Add2Buffer", "REC_InitTelnet",
    "REC_WriteCONNTelnet", "REC_RunVBAScript", "REC_DebugVBAScript", "REC_InitVBA", "REC_SetCmdLine",
    "REC_SetScriptMode", "REC_InitScriptMode",
};
// These checks compare counts only. Two swapped names would pass and bind each function to the
// other's pointer, so a new member goes to the same place in struct and list.
static_assert(sizeof kRecorderNames / sizeof *kRecorderNames == sizeof(TnRecorder) / sizeof(void*));
static_assert(sizeof kXferNames / sizeof *kXferNames == sizeof(TnXferProto) / sizeof(void*));
static_assert(sizeof kModemNames / sizeof *kModemNames == sizeof(TnModem) / sizeof(void*));

struct Library {
    int id;
    HMODULE module;
};
// In the order they are freed.
Library gLibraries[] = {{TVLIBID_XFERPROTO, nullptr}, {TVLIBID_RECORDER, nullptr}, {TVLIBID_SERIALDIAG, nullptr},
                        {TVLIBID_MODEM, nullptr},     {TVLIBID_CONNAPI, nullptr}};

// TVEnableHourglass returns a value that must go back to TVDisableHourglass; gHourglassKept holds
// it in between.
int gHourglassShown;
int gHourglassKept;

// Returns a reference, so loading and freeing through it update the table itself. The ASCII
// transfer library has no entry here, as its module belongs to the caller's AFT_BINDING.
HMODULE& Slot(int id) {
    for (auto& library : gLibraries) {
        if (library.id == id) return library.module;
    }
    static HMODULE none;
    // An unknown id shares this one slot. Clearing it on each call keeps a value stored by an
    // earlier caller from looking like a loaded module.
    none = nullptr;
    return none;
}

// Shows the library's name and the numeric error code in a message box. It serves both a failed
// load and a missing function, the latter with ERROR_PROC_NOT_FOUND.
void ReportNotLoaded(HWND window, int id, DWORD error) {
    char name[80];
    TN_Host().TVGetLibraryNameById(id, name, sizeof name);
    char text[200];
    wsprintfA(text, TN_FindString(TNSTR_DLLNOTLOADED), name, static_cast<int>(error));
    char caption[80];
    PREFERIO_LoadAppString(TNSTR_PROGRAM, caption, sizeof caption);
    TN_Host().MessageBox(window, text, caption, MB_OK | MB_ICONSTOP);
}

// Binds every name into `pointers`, in order. On a missing name nothing is
// left bound, the library is freed and the user is told as for a failed load.
template <size_t N>
bool BindFrom(HWND window, int id, HMODULE& module, const char* const (&names)[N], void* pointers) {
    // Addresses are gathered here first, so a half-filled set never reaches the caller's pointers.
    void* found[N];
    for (size_t i = 0; i < N; ++i) {
        found[i] = TN_Host().GetProcAddress(module, names[i]);
        if (!found[i]) {
            // The pointers may still be set from an earlier bind of the same module. They would
            // point into freed code once the library goes, so they are cleared before it is
            // released.
            std::memset(pointers, 0, sizeof found);
            TN_Host().FreeLibrary(module);
            // This clears the owner's handle through the reference, so a later call loads the
            // library again.
            module = nullptr;
            ReportNotLoaded(window, id, ERROR_PROC_NOT_FOUND);
            return false;
        }
    }
    std::memcpy(pointers, found, sizeof found);
    return true;
}

// Binds from the module in the library's table slot, so Load must have succeeded first.
template <size_t N>
bool BindAll(HWND window, int id, const char* const (&names)[N], void* pointers) {
    return BindFrom(window, id, Slot(id), names, pointers);
}

// A module already in its slot is reused. After a failure the slot stays null and the next call
// tries again.
bool Load(HWND window, int id) {
    HMODULE& module = Slot(id);
    if (!module) module = TN_LoadLibraryById(window, id);
    return module != nullptr;
}

}  // namespace

HMODULE PTRSDEFS_Module(int libraryId) { return Slot(libraryId); }

int TN_HourglassShown() { return gHourglassShown; }

// One kept value serves one pair of calls, so each call with on set needs its matching call with 0
// before the next.
void TN_Hourglass(HWND window, int on) {
    if (on) {
        gHourglassShown = 1;
        gHourglassKept = TN_Host().TVEnableHourglass(window);
    } else {
        gHourglassShown = 0;
        TN_Host().TVDisableHourglass(window, gHourglassKept);
    }
}

HMODULE TN_LoadLibraryById(HWND window, int libraryId) {
    TN_Hourglass(window, 1);
    DWORD error = 0;
    HMODULE module = TN_Host().TVLoadLibraryById(libraryId, &error);
    // The hourglass is taken down before a failure is reported, so it is not up behind the message
    // box.
    TN_Hourglass(window, 0);
    if (!module) ReportNotLoaded(window, libraryId, error);
    return module;
}

// A repeated call does not load the library again but looks all names up afresh. The serial, modem
// and diagnosis binders below work the same way.
int PTRSDEFS_BindConnectionLibrary(HWND window) {
    if (!Load(window, TVLIBID_CONNAPI)) return 0;
    return BindAll(window, TVLIBID_CONNAPI, kConnNames, pCONN) ? 1 : 0;
}

int PTRSDEFS_BindSerialLibrary(HWND window) {
    if (!Load(window, TVLIBID_XFERPROTO)) return 0;
    return BindAll(window, TVLIBID_XFERPROTO, kXferNames, &gXferProto) ? 1 : 0;
}

int PTRSDEFS_BindModemLibrary(HWND window) {
    if (!Load(window, TVLIBID_MODEM)) return 0;
    return BindAll(window, TVLIBID_MODEM, kModemNames, &gModem) ? 1 : 0;
}

int PTRSDEFS_BindSerialDiagnosis(HWND window) {
    if (!Load(window, TVLIBID_SERIALDIAG)) return 0;
    return BindAll(window, TVLIBID_SERIALDIAG, kDiagNames, &gDiag) ? 1 : 0;
}

int PTRSDEFS_BindRecorder(HWND window) {
    // Unlike the other binders this one stops when the library is loaded, because it also
    // initialises the recorder and REC_Init would otherwise run again. A failed bind empties the
    // slot, so a filled slot means that all names were found.
    if (Slot(TVLIBID_RECORDER)) return 1;
    if (!Load(window, TVLIBID_RECORDER)) return 0;
    if (!BindAll(window, TVLIBID_RECORDER, kRecorderNames, &gRecorder)) return 0;
    // The two calls below need this handle. It is also kept in the session when there is one;
    // without a session it goes no further than this function.
    const DWORD handle = gRecorder.REC_Init(window, 1074);
    if (TNSESSION* session = TN_GetSession()) session->recorder = handle;
    gRecorder.REC_InitKb(handle, TN_Host().KEYBOARD_MapRecord());
    gRecorder.REC_InitScriptMode(handle, static_cast<int>(PORTING_GetInt(TNSET_RECMODE)));
    return 1;
}

// Frees the libraries in table order and then nulls the function pointers, which would otherwise
// lead into unloaded code. Transfer bindings are not reached from here; AFT_UnbindTransferLibrary
// releases them.
void PTRSDEFS_UnbindAll() {
    for (auto& library : gLibraries) {
        if (library.module) {
            TN_Host().FreeLibrary(library.module);
            library.module = nullptr;
        }
    }
    std::memset(pCONN, 0, sizeof pCONN);
    gXferProto = {};
    gModem = {};
    gDiag = {};
    gRecorder = {};
}

// Works on a binding owned by the caller, so each binding has its own module handle and function
// pointers. If a name is missing, the module is freed and its handle in the binding is null again.
int AFT_BindTransferLibrary(HWND window, AFT_BINDING* binding) {
    if (!binding) return 0;
    if (!binding->module) binding->module = TN_LoadLibraryById(window, TVLIBID_ASCIIXFER);
    if (!binding->module) return 0;
    return BindFrom(window, TVLIBID_ASCIIXFER, binding->module, kTransferNames, &binding->AFT_Create) ? 1 : 0;
}

// Resets the whole binding, its handle included. A second call on the same binding finds no module
// and frees nothing.
void AFT_UnbindTransferLibrary(AFT_BINDING* binding) {
    if (!binding) return;
    if (binding->module) TN_Host().FreeLibrary(binding->module);
    *binding = AFT_BINDING{};
}
