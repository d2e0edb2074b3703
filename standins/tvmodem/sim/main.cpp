// tvmodemsim: a modem at the far end of a pseudo-terminal.
//   tvmodemsim LINES-SOCKET [--script FILE] [--log FILE]
// Prints "DEVICE <pty>" and "LINES <socket>", then runs until its standard
// input ends. Map a port to it with TARVIC_COMn=<pty> and
// TARVIC_COMn_LINES=<socket>.
#include "modemsim.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tvmodemsim LINES-SOCKET [--script FILE] [--log FILE]\n");
        return 2;
    }
    tvmodemsim::Script script;
    std::string log;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--script") {
            std::ifstream in(argv[i + 1]);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            if (!in || !script.Parse(text.str(), &error)) {
                std::fprintf(stderr, "tvmodemsim: bad script line: %s\n", error.c_str());
                return 2;
            }
        } else if (opt == "--log") {
            log = argv[i + 1];
        } else {
            std::fprintf(stderr, "tvmodemsim: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    try {
        tvmodemsim::Modem modem(script, argv[1]);
        if (!log.empty()) modem.LogTo(log);
        std::printf("DEVICE %s\nLINES %s\n", modem.device().c_str(), modem.linesPath().c_str());
        std::fflush(stdout);
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tvmodemsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
