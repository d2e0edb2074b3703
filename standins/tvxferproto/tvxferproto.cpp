// Opens no port: the serial engine over the platform's serial ports comes
// with the serial connection.
#include <tvxferproto.h>

namespace {
// The status of a port that does not exist.
constexpr INT_PTR kNoSuchPort = -2;
int gReceiveSize = 4096;
int gSendSize = 1024;
}  // namespace

void SetDefaultBufferSizeTVI(int receiveSize, int sendSize) {
    if (receiveSize > 0) gReceiveSize = receiveSize;
    if (sendSize > 0) gSendSize = sendSize;
}

INT_PTR PortOpenMSWin32(int, DWORD, char, int, int) { return kNoSuchPort; }

int WriteBufferTimed(TVPORT*, const void*, int, DWORD, int* sent) {
    if (sent) *sent = 0;
    return static_cast<int>(-kNoSuchPort);
}

int GetCd(TVPORT*) { return 0; }

int CompuServeBPlusRespond(TVPORT*, int) { return 0; }
