// Sending and receiving: the protocol and its options from the handle, the
// port, the progress window and the engine call.
#include "aftinternal.h"

#include <connapi/connapi.h>

#include <cstring>
#include <vector>

namespace aft {
namespace {

// Indexed by the AFT_PROTO_ numbers, so the order must follow them. A protocol added without a
// title here would leave a null pointer in the last place, with no complaint from the compiler.
constexpr const char* kSendTitles[AFT_PROTO_COUNT] = {"ASCII Send",   "CompuServ/B+ Send", "Kermit Send",
                                                      "XModem Send",  "XModem-1K Send",    "YModem Send",
                                                      "ZModem Send"};
// Same order as kSendTitles. AFT_ReceiveFiles_Short shows "ERROR" instead when the protocol has no
// entry.
constexpr const char* kReceiveTitles[AFT_PROTO_COUNT] = {"ASCII Receive",     "CompuServ/B+ Receive",
                                                         "Kermit Receive",    "XModem Receive",
                                                         "XModem-1K Receive", "YModem Receive",
                                                         "ZModem Receive"};

// The caption item of the progress window.
constexpr int kCaptionItem = 100;
// The idle routine writes to this item too: "Initializing" stands there until the first status
// replaces it with text such as "Sending".
constexpr int kStatusItem = 112;

// Zmodem send's overwrite codes by OverwriteMethod.
constexpr int32_t kOverwriteCodes[] = {XFEROPT_OVERWRITE_APPEND, XFEROPT_OVERWRITE_ALWAYS,
                                       XFEROPT_OVERWRITE_NEVER,  XFEROPT_OVERWRITE_NEWER,
                                       XFEROPT_OVERWRITE_NEWER_OR_LONGER, XFEROPT_OVERWRITE_DIFFERENT};

// An option that is off keeps its place in the list as XFEROPT_NONE, so each list has a fixed
// shape and the entries after it stay where they are.
int32_t If(int32_t flag, int32_t code) { return flag ? code : XFEROPT_NONE; }

// The fallback 27 is the ASCII code of Escape. The result is the value that follows
// XFEROPT_ABORT_KEY in each option list.
int32_t AbortKey(const AFT_INSTANCE* h) { return h->AbortKey ? h->AbortKeyVal : 27; }

// Reads ConnectionId from the handle, so it may be called only after TakePort has set it. A
// connection without the log flag gets no entry.
void Log(const AFT_INSTANCE* h, UINT id) {
    if (!CONNIsFlag(h->ConnectionId, CONNF_LOG)) return;
    std::string text = Text(id);
    CONNLogMsgWithTime(h->ConnectionId, text.c_str());
}

// A fresh copy of FileName for the engine; empty when there is none.
std::vector<char> FileArgument(const AFT_INSTANCE* h) {
    // The length is bounded, so a name that fills the whole array without a terminator is cut to
    // AFT_FILENAME_SIZE - 1 characters instead of being read past its end. The engine gets a
    // writable buffer of its own, and what it does there leaves h->FileName alone.
    size_t n = strnlen(h->FileName, AFT_FILENAME_SIZE - 1);
    if (n == 0) return {};
    std::vector<char> copy(h->FileName, h->FileName + n);
    copy.push_back(0);
    return copy;
}

// Step 2-4 of both directions: the port, opened here or the caller's.
bool TakePort(AFT_INSTANCE* h, DWORD id, bool* opened) {
    *opened = CONNIsValidID(id) && CONNConnectionType(id) == CONN_TYPE_SOCKET;
    // Set before the port is opened, since PortOpenTVI is given nothing but the handle. It is set
    // for the caller's own port too, as Log and the idle routine look at it in either case.
    h->ConnectionId = static_cast<WORD>(id);
    if (*opened) {
        h->Port = Engines().PortOpenTVI(h);
    } else {
        // Without a usable socket connection the caller must have put a port in the handle
        // beforehand. It is tied to this handle so that the idle routines can find the instance.
        if (!h->Port) return false;
        h->Port->Owner = h;
    }
    return h->Port != nullptr;
}

// Closes only what TakePort opened: a port that the caller supplied stays open and stays in the
// handle. Clearing the pointer keeps a later call from taking a closed port for one supplied by
// the caller.
void ClosePort(AFT_INSTANCE* h, bool opened) {
    if (!opened || !h->Port) return;
    h->Port->Close(h->Port);
    h->Port = nullptr;
}

// With no parent window FTW_ShowDlg gives null, and the transfer runs on without a display.
void ShowProgress(AFT_INSTANCE* h, const char* title) {
    h->ProgressWindow = FTW_ShowDlg(h->ParentWindow, Module(), h->Progress);
    FTW_SetText(h->ProgressWindow, "Initializing", kStatusItem);
    FTW_SetText(h->ProgressWindow, title, kCaptionItem);
}

void CloseProgress(AFT_INSTANCE* h) {
    FTW_SetText(h->ProgressWindow, "Closing", kStatusItem);
    FTW_CloseDlg(h->ProgressWindow);
}

// Turns the protocol's block into an option list and calls the matching engine. Each list starts
// with the abort key and its value, then holds the switches, and ends with 0. The lists and the
// file name live on this stack, so they are valid only until the engine returns. The result is the
// engine's own, or -1 if there is no file name or no case for the protocol.
int RunSend(AFT_INSTANCE* h) {
    std::vector<char> file = FileArgument(h);
    if (file.empty()) return -1;
    const AFT_ENGINES& e = Engines();
    XFER_PORT* p = h->Port;
    const int32_t key = AbortKey(h);
    switch (h->Protocol) {
    case AFT_PROTO_ASCII: {
        const AFT_ASCII_BLOCK& b = h->Ascii;
        // With the default key and no subdirectories this is XFEROPT_ABORT_KEY, 27, XFEROPT_NONE,
        // 0.
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(b.IncludeSubDirs, XFEROPT_INCLUDE_SUBDIRS), 0};
        return e.AsciiSendWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, 0,
                                      b.StripLF ? 1 : 0, b.LineDelay, o);
    }
    case AFT_PROTO_BPLUS: {
        const AFT_BPLUS_BLOCK& b = h->Bplus;
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(b.CheckMethod, XFEROPT_BPLUS_CHECK_METHOD),
                             If(b.ResumeDownLoad, XFEROPT_BPLUS_RESUME), If(b.SendFileInfo, XFEROPT_BPLUS_SEND_FILE_INFO),
                             0};
        // This one entry serves both directions and takes neither a file name nor a direction;
        // RunReceive calls it too. The name was still required above, as for the other sends.
        return e.CompuServeBPlusWithOptions(p, AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_KERMIT: {
        const AFT_KERMIT_BLOCK& b = h->Kermit;
        const int32_t o[] = {XFEROPT_ABORT_KEY,
                             key,
                             If(b.IsTextMode, XFEROPT_TEXT_MODE),
                             If(b.BinaryPrefix, XFEROPT_BINARY_PREFIX),
                             If(b.DisableRLE, XFEROPT_DISABLE_RLE),
                             If(b.UseFullPathName, XFEROPT_FULL_PATH),
                             If(b.IncludeSubDirs, XFEROPT_INCLUDE_SUBDIRS),
                             0};
        return e.KermitSendWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_XMODEM: {
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(h->Xmodem.AdditiveChecksum, XFEROPT_ADDITIVE_CHECKSUM), 0};
        return e.XmodemSendWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_XMODEM1K: {
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(h->Xmodem1k.UseOption_G, XFEROPT_G_OPTION), 0};
        return e.Xmodem1KSendWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_YMODEM: {
        const AFT_YMODEM_BLOCK& b = h->Ymodem;
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(b.UseOption_G, XFEROPT_G_OPTION),
                             If(b.UseFullPathName, XFEROPT_FULL_PATH), If(b.IncludeSubDirs, XFEROPT_INCLUDE_SUBDIRS),
                             0};
        return e.YmodemSendWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_ZMODEM: {
        const AFT_ZMODEM_BLOCK& b = h->Zmodem;
        // The check keeps the index inside the six codes: 2 gives XFEROPT_OVERWRITE_NEVER, while
        // -1 or 6 gives XFEROPT_NONE and so passes no overwrite choice at all.
        int32_t overwrite = b.OverwriteMethod >= 0 && b.OverwriteMethod <= 5 ? kOverwriteCodes[b.OverwriteMethod]
                                                                              : XFEROPT_NONE;
        const int32_t o[] = {XFEROPT_ABORT_KEY,
                             key,
                             If(b.UseFullPathName, XFEROPT_FULL_PATH),
                             If(b.IncludeSubDirs, XFEROPT_INCLUDE_SUBDIRS),
                             overwrite,
                             XFEROPT_ZMODEM_SEND,
                             0};
        return e.ZmodemSendWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
    }
    }
    // Reached only by a protocol number without a case; the caller has already refused numbers
    // outside the range.
    return -1;
}

// Works like RunSend, but only ASCII and the two Xmodems pass a file name to the engine, because
// only they fail on an empty one. The other engines are called without a name, and for Zmodem,
// Ymodem and Kermit RFile can be a folder.
int RunReceive(AFT_INSTANCE* h) {
    const AFT_ENGINES& e = Engines();
    XFER_PORT* p = h->Port;
    const int32_t key = AbortKey(h);
    switch (h->Protocol) {
    case AFT_PROTO_ASCII: {
        std::vector<char> file = FileArgument(h);
        if (file.empty()) return -1;
        const AFT_ASCII_BLOCK& b = h->Ascii;
        // The time-out takes two places, code and value, and is in milliseconds. A block with 0
        // gets 10000, which is ten seconds.
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, XFEROPT_TIMEOUT, b.TimeOut ? b.TimeOut : 10000, 0};
        return e.AsciiReceiveWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, 0,
                                         b.StripLF ? 1 : 0, o);
    }
    case AFT_PROTO_BPLUS: {
        const AFT_BPLUS_BLOCK& b = h->Bplus;
        // Buffer1 must already be allocated here. Clearing it keeps bytes of an earlier run out of
        // this one.
        std::memset(h->Buffer1->Data, 0, sizeof h->Buffer1->Data);
        // The protocol runs on eight data bits without parity, so the line is switched before the
        // engine starts.
        p->SetLine(p, 9600, 'N', 8, 1);
        const int32_t o[] = {XFEROPT_ABORT_KEY,
                             key,
                             If(b.CheckMethod, XFEROPT_BPLUS_CHECK_METHOD),
                             If(b.ResumeDownLoad, XFEROPT_BPLUS_RESUME),
                             If(b.SendFileInfo, XFEROPT_BPLUS_SEND_FILE_INFO),
                             If(b.UseFullPath, XFEROPT_FULL_PATH),
                             0};
        int result = e.CompuServeBPlusWithOptions(p, AFT_message_routine, AFT_xfer_idle_function, o);
        // The result is held back until the line is set to seven data bits and even parity, so
        // this happens after a failed or aborted run as well.
        p->SetLine(p, 9600, 'E', 7, 1);
        return result;
    }
    case AFT_PROTO_KERMIT: {
        const AFT_KERMIT_BLOCK& b = h->Kermit;
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(b.IsTextMode, XFEROPT_TEXT_MODE),
                             If(b.DisableRLE, XFEROPT_DISABLE_RLE), If(b.UseFullPathName, XFEROPT_FULL_PATH), 0};
        return e.KermitReceiveWithOptions(p, AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_XMODEM:
    case AFT_PROTO_XMODEM1K: {
        std::vector<char> file = FileArgument(h);
        if (file.empty()) return -1;
        // Both variants need a name, but their switches differ: plain Xmodem can ask for the
        // additive checksum, Xmodem-1K for the G option.
        if (h->Protocol == AFT_PROTO_XMODEM) {
            const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(h->Xmodem.AdditiveChecksum, XFEROPT_ADDITIVE_CHECKSUM),
                                 0};
            return e.XmodemReceiveWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
        }
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(h->Xmodem1k.UseOption_G, XFEROPT_G_OPTION), 0};
        return e.Xmodem1KReceiveWithOptions(p, file.data(), AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_YMODEM: {
        const AFT_YMODEM_BLOCK& b = h->Ymodem;
        const int32_t o[] = {XFEROPT_ABORT_KEY, key, If(b.UseOption_G, XFEROPT_G_OPTION),
                             If(b.UseFullPathName, XFEROPT_FULL_PATH), 0};
        return e.YmodemReceiveWithOptions(p, AFT_message_routine, AFT_xfer_idle_function, o);
    }
    case AFT_PROTO_ZMODEM: {
        const AFT_ZMODEM_BLOCK& b = h->Zmodem;
        const int32_t o[] = {XFEROPT_ABORT_KEY,
                             key,
                             If(b.UseFullPathName, XFEROPT_FULL_PATH),
                             If(b.BlockBeforeWrite, XFEROPT_BLOCK_BEFORE_WRITE),
                             If(b.CrashRecovery, XFEROPT_CRASH_RECOVERY),
                             0};
        return e.ZmodemReceiveWithOptions(p, AFT_message_routine, AFT_xfer_idle_function, o);
    }
    }
    return -1;
}

// Cuts the name to AFT_FILENAME_SIZE - 1 characters and always terminates it. An empty source
// gives an empty FileName, which is how a send notices that no file was set.
void CopyName(AFT_INSTANCE* h, const char* from) {
    size_t n = strnlen(from, AFT_FILENAME_SIZE - 1);
    std::memcpy(h->FileName, from, n);
    h->FileName[n] = 0;
}

}  // namespace
}  // namespace aft

using namespace aft;

// Passes reset as 0, so the protocol comes from SProtocol and the handle keeps its settings.
int AFT_SendFiles(AFT_INSTANCE* h, DWORD id) { return h ? AFT_SendFiles_Short(h, id, 0) : -1; }

int AFT_ReceiveFiles(AFT_INSTANCE* h, DWORD id) { return h ? AFT_ReceiveFiles_Short(h, id, 0) : -1; }

// Everything that can be refused is checked before the window opens, and those exits return -1
// without a log entry. From ShowProgress on there is one path, so ring, window and port are
// released whatever the engine returns.
int AFT_SendFiles_Short(AFT_INSTANCE* h, DWORD id, int reset) {
    if (!h) return -1;
    if (reset) AFT_Reset(h);
    bool opened = false;
    if (!TakePort(h, id, &opened)) return -1;
    // The flag decides which field leads: after a reset Protocol is copied to SProtocol, otherwise
    // SProtocol selects the protocol of this run.
    if (reset)
        h->SProtocol = h->Protocol;
    else
        h->Protocol = h->SProtocol;
    // Must come before Blocks and kSendTitles are indexed. The port is already taken at this
    // point, so this exit and the next have to give it back.
    if (h->Protocol < 0 || h->Protocol >= AFT_PROTO_COUNT) {
        ClosePort(h, opened);
        return -1;
    }
    CopyName(h, h->Blocks[h->Protocol]->SFile);
    if (!h->FileName[0]) {
        ClosePort(h, opened);
        return -1;
    }
    // Installed before the engine starts, so that the port can report a raised abort flag during
    // the run.
    Engines().SetPortIdleFunctionPtr(AFT_port_idle_function);
    h->TransferRing = CBUF_Allocate(2048);
    h->Direction = 0;
    ShowProgress(h, kSendTitles[h->Protocol]);
    Log(h, kLogSendStarted);
    int result = RunSend(h);
    // The pointer is cleared along with the free, so that the handle never keeps a ring that is
    // gone.
    if (h->TransferRing) CBUF_Free(h->TransferRing);
    h->TransferRing = nullptr;
    CloseProgress(h);
    ClosePort(h, opened);
    // Written after aborted and failed runs too. ConnectionId is still set although the port is
    // closed.
    Log(h, kLogCompleted);
    return result;
}

// Unlike a send, an unknown protocol or an empty name is not refused early. The window opens, both
// log entries are written, and the -1 comes out at the end after the same cleanup as a normal run.
int AFT_ReceiveFiles_Short(AFT_INSTANCE* h, DWORD id, int reset) {
    if (!h) return -1;
    if (reset) AFT_Reset(h);
    bool opened = false;
    if (!TakePort(h, id, &opened)) return -1;
    if (reset)
        h->RProtocol = h->Protocol;
    else
        h->Protocol = h->RProtocol;
    // Guards the three uses of the protocol number below: the block, the title and the engine
    // call.
    const bool known = h->Protocol >= 0 && h->Protocol < AFT_PROTO_COUNT;
    // B+ takes no name from its block, so FileName keeps what it held before.
    if (known && h->Protocol != AFT_PROTO_BPLUS) CopyName(h, h->Blocks[h->Protocol]->RFile);
    const char* title = known ? kReceiveTitles[h->Protocol] : "ERROR";
    h->Direction = 1;
    ShowProgress(h, title);
    Engines().SetPortIdleFunctionPtr(AFT_port_idle_function);
    // Engines that create files under names from the sender go through this routine, so it has to
    // be in place before RunReceive.
    Engines().SetXferFileOpenFunctionPtr(Engines().FileOpenRoutine);
    Log(h, kLogReceiveStarted);
    h->TransferRing = CBUF_Allocate(2048);
    int result = known ? RunReceive(h) : -1;
    CloseProgress(h);
    if (h->TransferRing) CBUF_Free(h->TransferRing);
    h->TransferRing = nullptr;
    ClosePort(h, opened);
    Log(h, kLogCompleted);
    return result;
}
