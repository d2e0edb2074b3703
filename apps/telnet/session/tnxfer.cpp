// File transfers of the session through the transfer library (library 1):
// the binding and its one handle, the send and receive commands, the
// terminal API's requests and the watch for transfers the host starts.
//
// A host that starts a receiver (Zmodem's ready-to-receive, Kermit's
// receive-initiation) would have the terminal send the configured file to
// anyone who can put those bytes on the screen (a file shown with cat will
// do): such a send is asked for first, and No leaves the watch armed.
#include "tnxfer.h"

#include "aftbind.h"
#include "keyboard.h"
#include "porting.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tnconn.h"
#include "tnconnlib.h"
#include "tnframe.h"
#include "tnmainwnd.h"
#include "tnserial.h"
#include "tnsession.h"
#include "tnsettings.h"

#include <tvasciiapi.h>
#include <tvkeymap.h>

#include <platform/memory.h>
#include <platform/strings.h>
#include <platform/user.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The drain's own timer: it bounds each wait for a message.
constexpr UINT_PTR kDrainTimer = 0x7A11;
// In milliseconds, as SetTimer takes it. A wait in the drain therefore lasts about this long when
// no other message comes.
constexpr UINT kDrainTick = 20;

// The commands the watch starts.
constexpr WPARAM kSendFileCommand = 211;
constexpr WPARAM kReceiveFileCommand = 212;

// The watch's texts, in index order (TnHostTransferStart).
constexpr char kZmodemRequest[] = "\x18" "B00";
constexpr char kKermitSendInit[] = " @-#";
// The literal is split after \x18 because B, 0 and 1 are hex digits too and would otherwise be
// read as part of the escape.
constexpr char kZmodemReady[] = "\x18" "B01";
constexpr char kKermitReceiveInit[] = "# N3";
// CompuServe B+ has no text here. TN_WatchLineForBPlus finds it in the raw bytes, so
// TN_CheckTransferWatch accepts only the indexes 0 to 3.
constexpr const char* kWatchTexts[] = {kZmodemRequest, kKermitSendInit, kZmodemReady, kKermitReceiveInit};

// Mask bits of "ZModemSHostInitiated" .. "BPlusRHostInitiated" by index.
constexpr WORD kMaskBits[] = {0x2, 0x8, 0x1, 0x4, 0x20};

constexpr const char* kProtocolNames[AFT_PROTO_COUNT] = {"ASCII",     "CompuServe B+", "Kermit", "Xmodem",
                                                         "Xmodem-1K", "Ymodem",        "Zmodem"};

TNSESSION* Session() { return TN_GetSession(); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

// Null until TN_BindTransferLibrary has succeeded and again from the start of the unbinding, so
// callers must test it.
AFT_INSTANCE* Handle() {
    TNSESSION* s = Session();
    return s && s->transfer ? s->transfer->handle : nullptr;
}

TNCONNECTION* Connection() { return Session() ? Session()->connection : nullptr; }

TNSERIALDATA* SerialData() {
    TNCONNECTION* c = Connection();
    // typeData is cast by the connection's type. Without the test, another connection's record
    // would be read as a serial one.
    return c && c->type == TNCT_SERIAL ? static_cast<TNSERIALDATA*>(c->typeData) : nullptr;
}

bool OverTelnet() {
    TNCONNECTION* c = Connection();
    return c && c->type == TNCT_TELNET;
}

bool OverSocket() {
    TNCONNECTION* c = Connection();
    return c && (c->type == TNCT_TELNET || c->type == TNCT_RLOGIN);
}

// Whether a start the watch saw may run: the handle's options once the
// library is bound, the mask read at start-up before.
bool StartAllowed(int index) {
    // A bound handle decides alone: its options may have changed since the mask was read, so the
    // mask is not consulted as well.
    if (const AFT_INSTANCE* h = Handle()) {
        switch (index) {
        case TNHX_ZMODEM_RECEIVE: return h->Zmodem.RHostInitiated != 0;
        case TNHX_KERMIT_RECEIVE: return h->Kermit.RHostInitiated != 0;
        case TNHX_ZMODEM_SEND: return h->Zmodem.SHostInitiated != 0;
        case TNHX_KERMIT_SEND: return h->Kermit.SHostInitiated != 0;
        case TNHX_BPLUS_RECEIVE: return h->Bplus.RHostInitiated != 0;
        default: return false;
        }
    }
    const TNSESSION* s = Session();
    // The range test comes before the lookup because the index picks the bit. For example, index 2
    // (TNHX_ZMODEM_SEND) tests kMaskBits[2], which is 0x1.
    return s && index >= 0 && index <= TNHX_BPLUS_RECEIVE && (s->hostProtocols & kMaskBits[index]) != 0;
}

// Telnet agrees on binary transmission separately for each direction, so it takes two commands to
// switch both.
void SetBinary(WORD id, int on) {
    tnconn::TelnetCmdTransmitBinary(id, 1, on);
    tnconn::TelnetCmdTransmitBinary(id, 0, on);
}

// The engines' default buffer sizes: receive (setting 53), send (52).
void SizeEngineBuffers() {
    if (gXferProto.SetDefaultBufferSizeTVI)
        gXferProto.SetDefaultBufferSizeTVI(static_cast<int>(PORTING_GetInt(TNSET_RXBUFFER)),
                                           static_cast<int>(PORTING_GetInt(TNSET_TXBUFFER)));
}

// The host asked for a file: Yes only when the user says so.
bool UserAgreesToSend(HWND window, const AFT_INSTANCE* h) {
    // TN_HasTransferFileName has already accepted the protocol when RunCommand gets here. The
    // fallback keeps both array lookups below in range for any other caller.
    const int protocol = h->SProtocol >= 0 && h->SProtocol < AFT_PROTO_COUNT ? h->SProtocol : AFT_PROTO_ZMODEM;
    char file[160];
    // Cuts a longer name to 159 characters and a null, so the finished question stays well within
    // the 320 bytes of text.
    lstrcpynA(file, h->Blocks[protocol]->SFile, sizeof file);
    char text[320];
    std::snprintf(text, sizeof text, "The host is ready to receive a file by %s.\r\n\r\nSend %s?",
                  kProtocolNames[protocol], file);
    // No is the default button, so a stray Enter declines the host's request.
    return TN_Frame().AskQuestion(window, text, "File Transfer", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
}

// Step 6 of both commands: the transfer is over (or never ran).
void EndTransfer(HWND window, bool hostStarted) {
    // The common end of a finished, declined or cancelled command. The flags are cleared before
    // the notice is posted, so its handler no longer finds a transfer under way.
    ClearFlags(TNS_TRANSFER);
    if (hostStarted) {
        // TN_CheckTransferWatch switched the watch off when it saw the start. Putting the flag
        // back is enough, as the wait and its texts from TN_ArmTransferWatch are used again.
        if (TNSESSION* s = Session()) s->transferWatch = 1;
    }
    ClearFlags(TNS_HOSTXFER);
    if (window) PostMessageA(window, WM_TN_CONNECTION, CONN_NOTIFY_DATA, 0);
}

// Runs one direction over the session's connection; the command's own
// steps before and after are the caller's.
int RunTransfer(HWND window, AFT_BINDING* b, bool send, int protocol) {
    AFT_INSTANCE* h = b->handle;
    if (OverSocket()) {
        const WORD id = TN_ConnectionId();
        // An ASCII send goes as the text it is; everything else, and every
        // receive, needs the eight bits both ways.
        const bool binary = OverTelnet() && (!send || protocol != AFT_PROTO_ASCII);
        // For example, a Kermit send over Telnet switches binary on, while an ASCII send over
        // Telnet or any transfer over rlogin leaves the line as it is.
        if (binary) SetBinary(id, 1);
        SizeEngineBuffers();
        const int result = send ? b->AFT_SendFiles(h, id) : b->AFT_ReceiveFiles(h, id);
        TN_DrainAfterTransfer(window, id, static_cast<int>(PORTING_GetInt(TNSET_RXBUFFER)), send ? 1 : 0);
        // Binary stays on when the user's own option asks for it. The id is tested again because
        // the drain dispatches messages, and one of them may have closed the connection.
        if (binary && !PREFERIO_TestOption(TNOPT_BINARY) && tnconn::IsValidID(id)) SetBinary(id, 0);
        return result;
    }
    if (TNSERIALDATA* d = SerialData()) {
        // The port belongs to the serial connection and is only lent to the handle for this call.
        // It is taken back afterwards so that the handle keeps no pointer to a port that may be
        // closed later.
        h->Port = d->port;
        const int result = send ? b->AFT_SendFiles(h, d->id) : b->AFT_ReceiveFiles(h, d->id);
        h->Port = nullptr;
        return result;
    }
    // There is neither a socket nor a serial connection, so no engine was called.
    return -1;
}

// Both commands take the same path: bind the libraries, settle protocol and file, run the macro,
// transfer, and clean up in EndTransfer. Once the dialogs are reached, every way out goes through
// EndTransfer, which clears the state flags.
void RunCommand(HWND window, bool send) {
    TNSESSION* s = Session();
    // Messages are dispatched while a transfer drains, so a second command can arrive before the
    // first has returned. The flag turns it away.
    if (!s || Test(TNS_TRANSFER)) return;
    if (!PTRSDEFS_BindSerialLibrary(window) || !TN_BindTransferLibrary(window)) return;
    AFT_BINDING* b = s->transfer;
    AFT_INSTANCE* h = b->handle;
    const bool hostStarted = Test(TNS_HOSTXFER);
    // The conditional names the field to assign. A Kermit receive started by the host sets
    // RProtocol and leaves the user's SProtocol alone.
    if (hostStarted) (send ? h->SProtocol : h->RProtocol) = s->hostTransferProtocol;
    b->AFT_Reset(h);
    // The flag holds for one command. It is read first and then cleared, even by a receive, so
    // that an old drop cannot suppress the dialog of a later send.
    const bool dropped = send && Test(TNS_SENDDROPPED);
    TN_SessionFlags(window, TNSF_CLEAR, TNS_SENDDROPPED);
    if (dropped && TN_HasTransferFileName(b)) {
        // A dropped file was chosen by the drop itself: no dialog.
    } else if (send) {
        // With a file configured, the host's request needs only a yes or no. Without one, the send
        // dialog opens so that the user can choose a file.
        if (hostStarted && TN_HasTransferFileName(b)) {
            if (!UserAgreesToSend(window, h)) return EndTransfer(window, true);
        } else if (b->AFT_SendDlg(window, h) != 1) {
            return EndTransfer(window, hostStarted);
        }
    } else if (!hostStarted && b->AFT_ReceiveDlg(window, h) != 1) {
        // Only a receive begun by the user shows the dialog and can be cancelled here, so there is
        // no watch to put back.
        return EndTransfer(window, false);
    }
    // Read only now, because the dialog works on the handle and may have changed the protocol.
    const int protocol = send ? h->SProtocol : h->RProtocol;
    // This has to come before EndTransfer clears TNS_HOSTXFER, since the macro is skipped for a
    // transfer the host started.
    TN_RunTransferMacro(window, protocol, send ? 1 : 0);
    SetFlags(TNS_TRANSFER);
    RunTransfer(window, b, send, protocol);
    EndTransfer(window, hostStarted);
}

}  // namespace

int TN_BindTransferLibrary(HWND window) {
    TNSESSION* s = Session();
    if (!s) return 0;
    if (s->transfer && s->transfer->handle) return 1;
    // GPTR gives zeroed memory, so the handle and the entry points start out null.
    auto* b = static_cast<AFT_BINDING*>(GlobalAlloc(GPTR, sizeof(AFT_BINDING)));
    if (!b) return 0;
    if (!AFT_BindTransferLibrary(window, b)) {
        GlobalFree(b);
        return 0;
    }
    b->handle = b->AFT_Create(window);
    if (!b->handle) {
        AFT_UnbindTransferLibrary(b);
        GlobalFree(b);
        return 0;
    }
    b->AFT_ReadConfig(b->handle, PORTING_SettingText(TNSET_CONFIGFILE), 1);
    b->handle->HostModule = window ? reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) : nullptr;
    b->handle->HostKeyMap = KEYBOARD_MapRecord();
    b->handle->MacroParam1 = 8;
    b->handle->MacroParam2 = 123;
    // The binding is stored only when it is complete. After a failure the session still has none,
    // and the next command tries again.
    s->transfer = b;
    return 1;
}

void TN_UnbindTransferLibrary(HWND) {
    TNSESSION* s = Session();
    if (!s || !s->transfer) return;
    AFT_BINDING* b = s->transfer;
    // Taken out of the session first, so Handle() returns null while the rest is torn down. The
    // settings are then written and the handle destroyed before the library goes, because both
    // calls are entry points of that library.
    s->transfer = nullptr;
    if (b->handle) {
        b->AFT_ReadConfig(b->handle, PORTING_SettingText(TNSET_CONFIGFILE), 0);
        b->AFT_Destroy(b->handle);
    }
    AFT_UnbindTransferLibrary(b);
    GlobalFree(b);
}

void TN_SendFile(HWND window) { RunCommand(window, true); }

void TN_ReceiveFile(HWND window) { RunCommand(window, false); }

// Runs a transfer with the client's options, without dialog or macro. 0 means the request was
// refused; 1 means it was taken up and says nothing about how the transfer went.
LRESULT TN_OnTransferRequest(HWND window, WPARAM kind, LPARAM block) {
    TNSESSION* s = Session();
    if (!s || !Test(TNS_CONNECTED) || Test(TNS_TRANSFER)) return 0;
    if (kind != ATAPI_XFER_SEND && kind != ATAPI_XFER_RECEIVE) return 0;
    if (!PTRSDEFS_BindSerialLibrary(window) || !TN_BindTransferLibrary(window)) return 0;
    AFT_BINDING* b = s->transfer;
    AFT_INSTANCE* h = b->handle;
    const bool send = kind == ATAPI_XFER_SEND;
    SetFlags(TNS_TRANSFER);
    // A script's options last one run: the user's blocks come back after.
    std::vector<char> kept(sizeof h->Ascii + sizeof h->Bplus + sizeof h->Kermit + sizeof h->Xmodem +
                           sizeof h->Xmodem1k + sizeof h->Ymodem + sizeof h->Zmodem);
    std::memcpy(kept.data(), &h->Ascii, kept.size());
    // The copy treats the seven blocks as one run of bytes starting at Ascii. This stops the build
    // if a new field or padding ever came between them.
    static_assert(offsetof(AFT_INSTANCE, Zmodem) + sizeof(AFT_ZMODEM_BLOCK) - offsetof(AFT_INSTANCE, Ascii) ==
                  sizeof(AFT_ASCII_BLOCK) + sizeof(AFT_BPLUS_BLOCK) + sizeof(AFT_KERMIT_BLOCK) +
                      sizeof(AFT_XMODEM_BLOCK) + sizeof(AFT_XMODEM1K_BLOCK) + sizeof(AFT_YMODEM_BLOCK) +
                      sizeof(AFT_ZMODEM_BLOCK));
    ATAPIAFTFillStruct(h, reinterpret_cast<const void*>(block));
    if (Test(TNS_HOSTXFER)) {
        if (send)
            h->SProtocol = s->hostTransferProtocol;
        else
            h->Protocol = AFT_PROTO_ZMODEM;
    }
    if (OverSocket()) {
        const WORD id = TN_ConnectionId();
        send ? b->AFT_SendFiles_Short(h, id, 1) : b->AFT_ReceiveFiles_Short(h, id, 1);
    } else if (TNSERIALDATA* d = SerialData()) {
        h->Port = d->port;
        send ? b->AFT_SendFiles_Short(h, d->id, 1) : b->AFT_ReceiveFiles_Short(h, d->id, 1);
        h->Port = nullptr;
    }
    std::memcpy(&h->Ascii, kept.data(), kept.size());
    ClearFlags(TNS_TRANSFER);
    if (!send) ClearFlags(TNS_HOSTXFER);
    return 1;
}

void TN_RunTransferMacro(HWND window, int protocol, int send) {
    const AFT_INSTANCE* h = Handle();
    KMMAP* map = KEYBOARD_MapRecord();
    if (!h || !map || protocol < 0 || protocol >= AFT_PROTO_COUNT) return;
    const AFT_PROTOCOL_BLOCK* block = h->Blocks[protocol];
    // Static because the keyboard map keeps the pointer after this function returns. Each call
    // overwrites the text of the one before.
    static char macro[sizeof block->SMacro + 1];
    lstrcpynA(macro, send ? block->SMacro : block->RMacro, sizeof macro);
    map->macro = macro;
    map->macroSize = 0;
    if (macro[0] && !Test(TNS_HOSTXFER)) KEYBOARD_ExecuteMacro(window);
}

int TN_SendDroppedFile(HWND window) {
    TNSESSION* s = Session();
    if (!s || !TN_BindTransferLibrary(window)) return 0;
    char* dropped = TN_DroppedFile();
    if (!dropped[0]) return 0;
    AFT_INSTANCE* h = s->transfer->handle;
    // SProtocol indexes Blocks below, so a value outside the table must end here.
    if (h->SProtocol < 0 || h->SProtocol >= AFT_PROTO_COUNT) return 0;
    lstrcpynA(h->Blocks[h->SProtocol]->SFile, dropped, sizeof h->Blocks[h->SProtocol]->SFile);
    // Emptied once copied, so the same drop is not sent twice.
    dropped[0] = '\0';
    // Set before the command is posted: RunCommand finds the flag together with the file name and
    // goes past the dialog.
    TN_SessionFlags(window, TNSF_SET, TNS_SENDDROPPED);
    PostMessageA(window, WM_COMMAND, kSendFileCommand, 0);
    return 1;
}

int TN_HasTransferFileName(const AFT_BINDING* binding) {
    const AFT_INSTANCE* h = binding ? binding->handle : nullptr;
    if (!h || h->SProtocol < 0 || h->SProtocol >= AFT_PROTO_COUNT) return 0;
    return h->Blocks[h->SProtocol]->SFile[0] ? 1 : 0;
}

void TN_DrainAfterTransfer(HWND window, WORD id, int size, int sending) {
    if (!tnconn::IsValidID(id)) return;
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 512));
    // Each wait for a message ends at the timer's next tick at the latest,
    // so a quiet host cannot hold the drain.
    const bool ticking = window && SetTimer(window, kDrainTimer, kDrainTick, nullptr) != 0;
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        // A sender gives the host a few milliseconds before each read, so that its last answers
        // can arrive before an empty read ends the drain.
        if (sending) Sleep(4);
        MSG msg;
        // WaitMessage sleeps only when the queue is empty, hence the look without removing.
        // Without a timer nothing would bound the sleep, so the loop then reads on without
        // waiting.
        if (ticking && !quit && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
        while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message is held back and waiting stops, but reading goes on until the
                // line is empty. It is posted again at the end, so the program's own message loop
                // still receives it.
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // A message dispatched above may have closed the connection.
        if (!tnconn::IsValidID(id)) break;
        // Read takes the room in the buffer and returns the count in the same variable, so it has
        // to be set anew for each pass.
        int length = static_cast<int>(buffer.size());
        tnconn::Read(id, buffer.data(), &length);
        if (length <= 0) break;
    }
    if (ticking) KillTimer(window, kDrainTimer);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void TN_ArmTransferWatch(HWND window) {
    TNSESSION* s = Session();
    // A watch already armed is left alone; a second call would create another wait and add the
    // texts twice.
    if (!s || !PORTING_GetInt(TNSET_HOSTXFERAVAIL) || s->transferWatch) return;
    const int wait = ATAPIWaitCreate(window);
    if (wait <= 0) return;
    TN_TransferWaitId() = wait;
    ATAPITelnetDataRegister(window, window, 0, 0, 0, wait);
    for (const char* text : kWatchTexts) ATAPIWaitAddLine(wait, text, 0);
    s->transferWatch = 1;
}

void TN_CheckTransferWatch(HWND window) {
    TNSESSION* s = Session();
    if (!s || !s->transferWatch || Test(TNS_TRANSFER)) return;
    const int index = ATAPIWaitForText(TN_TransferWaitId());
    // A start that is not allowed leaves the watch armed, so a later one can still be acted on.
    if (index < 0 || index > 3 || !StartAllowed(index)) return;
    // Switched off before the command is posted, so that more data cannot start it a second time.
    // Index 2, for example, stores Zmodem and posts Send File, and RunCommand then copies the
    // protocol into the handle.
    s->transferWatch = 0;
    SetFlags(TNS_HOSTXFER);
    const bool kermit = index == TNHX_KERMIT_RECEIVE || index == TNHX_KERMIT_SEND;
    s->hostTransferProtocol = kermit ? AFT_PROTO_KERMIT : AFT_PROTO_ZMODEM;
    const bool receive = index == TNHX_ZMODEM_RECEIVE || index == TNHX_KERMIT_RECEIVE;
    PostMessageA(window, WM_COMMAND, receive ? kReceiveFileCommand : kSendFileCommand, 0);
}

void TN_WatchLineForBPlus(HWND window, XFER_PORT* port, const BYTE* data, int count) {
    // A DLE at the end of one read and the 'B' at the start of the next.
    static bool afterDle = false;
    TNSESSION* s = Session();
    if (!s || !port || !data || Test(TNS_TRANSFER) || Test(TNS_HOSTXFER) || !PORTING_GetInt(TNSET_HOSTXFERAVAIL) ||
        !StartAllowed(TNHX_BPLUS_RECEIVE)) {
        // A DLE seen before the watch was held off must not pair with a 'B' that comes after it.
        afterDle = false;
        return;
    }
    constexpr BYTE kEnq = 0x05, kDle = 0x10;
    for (int i = 0; i < count; ++i) {
        const BYTE b = data[i];
        if (b == kEnq) {
            if (gXferProto.CompuServeBPlusRespond) gXferProto.CompuServeBPlusRespond(port, 1);
            afterDle = false;
        } else if (afterDle && b == 'B') {
            afterDle = false;
            s->hostTransferProtocol = AFT_PROTO_BPLUS;
            SetFlags(TNS_HOSTXFER);
            PostMessageA(window, WM_COMMAND, kReceiveFileCommand, 0);
            // The rest of the chunk is left alone. TNS_HOSTXFER is now set, so further calls
            // return early until the command has ended.
            return;
        } else {
            // A repeated DLE still counts: 10 10 42 starts a receive at the last byte, while 10 41
            // 42 does not, because 41 clears the mark.
            afterDle = b == kDle;
        }
    }
}
