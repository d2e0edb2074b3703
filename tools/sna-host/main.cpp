// sna-host: a scripted SNA host on the host socket of the data-link
// stand-ins. Usage: sna-host --socket PATH --script FILE [--pcap FILE]
// [--timeout MS]. Exits 0 when the whole script ran, 1 with the failing
// line on stderr, 2 on a bad command line.
#include "snahost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    std::string socketPath, scriptPath, pcapPath;
    int timeout = 10000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--socket")) {
            socketPath = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--script")) {
            scriptPath = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--pcap")) {
            pcapPath = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--timeout")) {
            timeout = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "sna-host: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (socketPath.empty() || scriptPath.empty() || timeout <= 0) {
        std::fprintf(stderr, "usage: sna-host --socket PATH --script FILE [--pcap FILE] [--timeout MS]\n");
        return 2;
    }
    std::ifstream in(scriptPath);
    if (!in) {
        std::fprintf(stderr, "sna-host: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    const snahost::Outcome o = snahost::Serve(socketPath, text.str(), pcapPath, timeout);
    if (!o.ok) {
        std::fprintf(stderr, "sna-host: %s\n", o.error.c_str());
        return 1;
    }
    std::printf("sna-host: script done, %d units sent, %d received\n", o.sent, o.received);
    return 0;
}
