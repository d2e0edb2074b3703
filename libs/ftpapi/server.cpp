// The server side: receivers, server sessions, command lines in and replies
// out, and data connections to the client.
#include "ftp.h"

#include <cstring>

namespace ftp {

void OnServerEvent(HWND, UINT, WPARAM, LPARAM) {}

}  // namespace ftp

using namespace ftp;

FTPAPI int WINAPI TVFTPOpenReceiver(HWND, UINT, int) { return FTPERR_LISTEN; }
FTPAPI int WINAPI TVFTPCloseReceiver(int) { return FTPERR_LISTEN; }
FTPAPI int WINAPI TVFTPCommandCode(LPCSTR) { return 0; }
FTPAPI int WINAPI TVFTPCommandArg(int, LPSTR) { return FTPERR_HANDLE; }
FTPAPI int WINAPI TVFTPSendReply(int, int, LPCSTR, LPARAM) { return FTPERR_HANDLE; }
FTPAPI int WINAPI TVFTPBlockingSendReply(int, int, LPCSTR, LPARAM) { return FTPERR_HANDLE; }
FTPAPI int WINAPI TVFTPParsePort(LPCSTR) { return 0; }
FTPAPI int WINAPI TVFTPSetDataPort(int, LPCSTR) { return FTPERR_HANDLE; }
FTPAPI int WINAPI TVFTPOpenDataSender(int) { return FTPERR_CONNECT; }
