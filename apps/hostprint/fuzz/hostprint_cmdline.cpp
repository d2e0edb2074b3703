// The printer program's command line: any text parses or is refused, every
// text it keeps is terminated within its field, and applying it to the
// connection block keeps that block's texts terminated too.
#include "hostprint.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <size_t N>
void Terminated(const char (&field)[N]) {
    if (strnlen(field, N) >= N) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        g_instance = GetModuleHandleA(nullptr);
        if (!PRT_AllocSession()) std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    PRT_CMDARGS args;
    g_cmdConn = PRT_CMDCONN{};
    std::memset(&g_session->connSettings, 0, sizeof g_session->connSettings);
    if (PRT_ParseCmdLine(text.c_str(), &args)) {
        Terminated(args.kindWord);
        Terminated(args.tcpHost);
        Terminated(args.tcpDevice);
        Terminated(args.saaFirst);
        Terminated(args.saaArg);
        Terminated(args.ntSnaLu);
        Terminated(args.configFile);
        Terminated(args.profile);
        PRT_ApplyCommandLine();
        const PRT_CONNSETTINGS& b = g_session->connSettings;
        Terminated(b.host);
        Terminated(b.associateName);
        Terminated(b.ntSnaLu);
        Terminated(b.connProfile);
    }
    Terminated(g_session->configPath);
    Terminated(g_session->startProfile);
    return 0;
}
