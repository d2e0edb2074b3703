// File transfers of the session: the transfer library bound on first use,
// the send and receive commands (211, 212), the terminal API's transfer
// requests (message 1374) and the watch for a transfer the host starts.
#pragma once

#include <platform/types.h>

struct AFT_BINDING;
struct XFER_PORT;

// Indexes of the host-transfer watch's texts, in the order they are added.
enum TnHostTransferStart {
    TNHX_ZMODEM_RECEIVE = 0,  // the host's Zmodem sender asks us to receive
    TNHX_KERMIT_RECEIVE = 1,  // the host's Kermit sender's send-initiation
    TNHX_ZMODEM_SEND = 2,     // the host's Zmodem receiver is ready
    TNHX_KERMIT_SEND = 3,     // the host's Kermit receiver waits for a file
    TNHX_BPLUS_RECEIVE = 4,   // a serial host's CompuServe B+ packet
};

// 1 when bound (now or before); 0 when the library or its handle could not
// be had (the user was told of a missing library).
TV_INTERNAL int TN_BindTransferLibrary(HWND window);
// Writes the transfer settings back and lets the library go.
TV_INTERNAL void TN_UnbindTransferLibrary(HWND window);
TV_INTERNAL void TN_SendFile(HWND window);
// Command 600: the dropped file goes into the send protocol's block and
// Send File (211) is posted to send it without asking; 0 when there was
// no file or no transfer library.
TV_INTERNAL int TN_SendDroppedFile(HWND window);
TV_INTERNAL void TN_ReceiveFile(HWND window);
// Message 1374: kind 1 send, 2 receive; the client's option block.
TV_INTERNAL LRESULT TN_OnTransferRequest(HWND window, WPARAM kind, LPARAM block);
// Hands the protocol's send or receive macro to the keyboard map and runs
// it, unless it is empty or the host started the transfer.
TV_INTERNAL void TN_RunTransferMacro(HWND window, int protocol, int send);
// 1 when the handle's send protocol has a file to send.
TV_INTERNAL int TN_HasTransferFileName(const AFT_BINDING* binding);
// Reads the connection after a transfer until a read brings nothing, and
// throws the bytes away (the protocol's last words).
TV_INTERNAL void TN_DrainAfterTransfer(HWND window, WORD id, int size, int sending);

// The host-transfer watch: armed when a connection is up and host-started
// transfers are allowed; every chunk read while it is armed is looked at.
TV_INTERNAL void TN_ArmTransferWatch(HWND window);
TV_INTERNAL void TN_CheckTransferWatch(HWND window);
// What a serial line brought, looked at for a host starting CompuServe B+
// while the watch may start transfers: its ENQ is answered on the port,
// and DLE 'B' (a packet) starts a receive.
TV_INTERNAL void TN_WatchLineForBPlus(HWND window, XFER_PORT* port, const BYTE* data, int count);
