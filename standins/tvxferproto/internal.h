// What the stand-in's files share.
#pragma once

#include <tvxferproto.h>

#include <string>
#include <vector>

struct AFT_INSTANCE;

namespace xferproto {

AFT_INSTANCE* Owner(XFER_PORT* port);
XFER_PORT_IDLE_ROUTINE PortIdle();
XFER_FILE_OPEN_ROUTINE FileOpen();

// The folder that received files go to: FileName, else Directory; empty
// when neither is set (the receive is refused).
std::string ReceiveFolder(XFER_PORT* port);

// A sender's name made safe below `folder`: separators unified, drive and
// leading separators stripped, "." dropped; with `keepFolders` off only the
// last part. Empty when it is refused (a ".." part, nothing left).
std::string SafeRelativeName(const std::string& senderName, bool keepFolders);

// The option list as a vector (1007 and 1012 keep their values after them).
struct Options {
    explicit Options(const int32_t* list);
    bool Has(int32_t code) const;
    int32_t ValueOf(int32_t code, int32_t fallback) const;
    std::vector<int32_t> codes;
};

}  // namespace xferproto
