// emu-replay: feeds a byte file (or standard input) through an emulation and
// prints the final screen, for tests, benchmarks and conformance checks.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "tooling.h"

namespace {

// The emulation names, in the order of the emulation setting.
constexpr const char* kEmulations[] = {"ANSI",   "ANSI-BBS", "ANSI-SCO", "AT386",  "VT100",
                                       "VT220",  "VT320",    "VT340",    "VT420",  "VT52",
                                       "TVI950", "TVI955",   "WYSE50",   "WYSE60", "TTY"};
// The index into the table is also the type number passed to emutool::IsBuilt, so inserting or
// moving a name shifts every later one onto another maker.
constexpr int kEmulationCount = static_cast<int>(sizeof kEmulations / sizeof kEmulations[0]);
// The root emulator with the parser base alone.
constexpr const char* kCore = "CORE";

// Builds both type lists by asking emutool::IsBuilt for each table index, so the help follows the
// factory without a list kept by hand. The stream is a parameter; --help passes stdout.
void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: emu-replay [options] [FILE]\n"
                 "Feeds FILE (or standard input, also for '-') through an emulation, then one\n"
                 "end-of-burst byte, and prints the final screen.\n"
                 "\n"
                 "  --type NAME    emulation type (default %s, the root emulator with the\n"
                 "                 parser base alone)\n"
                 "                 built:",
                 kCore);
    // CORE has no index in kEmulations, so it is printed apart from the loop.
    std::fprintf(out, " %s", kCore);
    for (int t = 0; t < kEmulationCount; ++t)
        if (emutool::IsBuilt(t)) std::fprintf(out, " %s", kEmulations[t]);
    std::fprintf(out, "\n                 not built yet:");
    for (int t = 0; t < kEmulationCount; ++t)
        if (!emutool::IsBuilt(t)) std::fprintf(out, " %s", kEmulations[t]);
    std::fprintf(out,
                 "\n"
                 "  --rows N       rows of the screen (default 24, or the rows the emulation\n"
                 "                 has, 25 on the PC consoles)\n"
                 "  --setting ID=VALUE   a numeric setting before the emulation is made (for\n"
                 "                 example 69=1 full 8-bit, 48=2 host-writable status line);\n"
                 "                 may be repeated\n"
                 "  --cols N       columns of the screen (default 80, at most 132)\n"
                 "  --text         the screen's rows as lines, each cell as the character the host\n"
                 "                 sent (blank cells as spaces, trailing blanks removed), then\n"
                 "                 'cursor ROW COL' (0-based); the default output\n"
                 "  --attrs        attribute runs: 'attr ROW FIRST-LAST attr=XXXX ext=XXXX'\n"
                 "  --ops          the display-operation trace: 'op NAME ...' (cursor-moved\n"
                 "                 notifications counted in one 'op NOP count N' line)\n"
                 "  --answers      what the emulation sent to the host: 'answer \"...\"'\n"
                 "  --help         this text\n"
                 "A size the emulation does not offer is refused with the sizes it offers.\n"
                 "Exit status 0, 2 for bad arguments or an input that cannot be read, 3 for an\n"
                 "emulation type not built yet.\n");
}

// Keeps an answer on one line of printable ASCII: ESC [ c becomes \x1B[c and a quote becomes \".
// emutool::Unescape turns the result back into the same bytes.
std::string Escape(const std::string& s) {
    std::string out;
    char buf[8];
    // Unsigned, because a signed char would make byte 0xE9 negative: it would fall below 32 and
    // print as \xFFFFFFE9 instead of \xE9, cut short by buf.
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Puts the prefix before each line of the text. Empty text prints nothing, and a final newline
// adds no empty line.
void PrintLines(const std::string& prefix, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) std::cout << prefix << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string type = kCore;
    std::vector<emutool::SETTING> settings;
    int rows = 24, cols = 80;
    // Tells a typed --rows 24 from the default 24; only the default gives way to the emulation's
    // own row count.
    bool rowsGiven = false;
    bool text = false, attrs = false, ops = false, answers = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value. It advances the loop's own i, captured by
        // reference, so the value is not parsed again as an option or file. As the last argument,
        // an option without its value ends the program with status 2.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emu-replay: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--type") {
            type = value("--type");
        } else if (a == "--setting") {
            emutool::SETTING setting;
            if (!emutool::ParseSetting(value("--setting"), &setting)) {
                std::fprintf(stderr, "emu-replay: --setting must be ID=VALUE\n");
                return 2;
            }
            settings.push_back(setting);
        } else if (a == "--rows") {
            if (!emutool::ParseCount(value("--rows"), 1, 144, &rows)) {
                std::fprintf(stderr, "emu-replay: --rows must be 1 to 144\n");
                return 2;
            }
            rowsGiven = true;
        } else if (a == "--cols") {
            if (!emutool::ParseCount(value("--cols"), 1, 132, &cols)) {
                std::fprintf(stderr, "emu-replay: --cols must be 1 to 132\n");
                return 2;
            }
        } else if (a == "--text") {
            text = true;
        } else if (a == "--attrs") {
            attrs = true;
        } else if (a == "--ops") {
            ops = true;
        } else if (a == "--answers") {
            answers = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "emu-replay: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else if (!file) {
            // A lone "-" also arrives here, and OpenInput turns it into standard input, as it does
            // a null file.
            file = argv[i];
        } else {
            std::fprintf(stderr, "emu-replay: only one input file\n");
            return 2;
        }
    }
    if (type != kCore) {
        bool known = false;
        for (int t = 0; t < kEmulationCount; ++t) {
            // The comparison is exact, so "vt100" does not match "VT100".
            if (type != kEmulations[t]) continue;
            known = true;
            if (!emutool::IsBuilt(t)) {
                std::string built = kCore;
                for (int b = 0; b < kEmulationCount; ++b)
                    if (emutool::IsBuilt(b)) built += std::string(" ") + kEmulations[b];
                std::fprintf(stderr, "emu-replay: emulation type %s is not built yet (built: %s)\n", kEmulations[t],
                             built.c_str());
                return 3;
            }
        }
        // A name outside the table is a bad argument, status 2; a listed name without a maker has
        // already returned 3 above.
        if (!known) {
            std::fprintf(stderr, "emu-replay: unknown emulation type %s (see --help)\n", type.c_str());
            return 2;
        }
    }
    // The default applies only when no output was chosen: --ops alone prints no screen. Several
    // outputs together come in the fixed order text, attrs, ops, answers, whatever their order on
    // the command line.
    if (!text && !attrs && !ops && !answers) text = true;

    // Read and fed a block at a time, so that memory stays flat however
    // long the stream; display operations are kept only for --ops.
    const int fd = emutool::OpenInput("emu-replay", file);
    if (fd < 0) return 2;

    emutest::ResetNeighbours();
    // Must come before the session, since an emulation reads settings while it is being created,
    // its row count among them.
    emutool::ApplySettings(settings);
    {
        emutest::EmuSession session(type, rows, cols);
        if (!session.Made()) {
            std::fprintf(stderr, "emu-replay: emulation type %s cannot be made\n", type.c_str());
            return 3;
        }
        // Without --rows the size check accepts whatever rows the emulation made: ANSI-BBS asked
        // for 24 comes up with 25, and rows becomes 25. With an explicit --rows 24 the mismatch
        // stays and HasAskedSize refuses it. Columns are checked either way.
        if (!rowsGiven) rows = session.emulator->Page()->m_rows;
        if (!emutool::HasAskedSize("emu-replay", type, *session.emulator, rows, cols)) return 2;
        // Set before the first Feed, so that the trace covers the input from its first byte.
        session.window.keepOps = ops;
        char block[65536];
        for (;;) {
            // A block may end anywhere, even inside an escape sequence, so the emulation has to
            // carry its parser state from one Feed to the next.
            const ssize_t n = read(fd, block, sizeof block);
            if (n == 0) break;
            if (n < 0) {
                // A signal interrupted the read before any data came; the input is still good, so
                // try again.
                if (errno == EINTR) continue;
                std::fprintf(stderr, "emu-replay: cannot read %s: %s\n", file ? file : "standard input",
                             std::strerror(errno));
                return 2;
            }
            // The explicit length keeps zero bytes in the stream.
            session.Feed(std::string(block, static_cast<size_t>(n)));
            // Runs after each block to bound what the doubles collect; answers survive only when
            // they will be printed at the end.
            emutool::DropCollected(answers);
        }
        // Sent once after the whole input, even an empty one, and before any output is taken, so
        // the results below include its effect.
        session.emulator->ParseHostChar(255, 0);
        if (text) std::cout << emutest::ScreenText(*session.emulator);
        if (attrs) PrintLines("attr ", emutest::AttributeRuns(*session.emulator));
        if (ops) {
            for (const auto& line : session.window.Take()) std::cout << "op " << line << "\n";
            // Printed even when the count is 0, so the trace always ends with this line.
            std::cout << "op NOP count " << session.window.nopCount << "\n";
        }
        if (answers && !emutest::SentText().empty()) std::cout << "answer \"" << Escape(emutest::SentText()) << "\"\n";
    }
    return 0;
}
