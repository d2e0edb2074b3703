// emu-pty: runs a program in a pseudo-terminal, feeds its output through an
// emulation, writes the emulation's answers (device attributes, cursor and
// status reports, answerback) back into the terminal, sends scripted keys
// and prints screen snapshots. How the emulations are checked against real
// programs (vttest, curses programs, terminfo capability strings).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/keyoutput.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace {

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: emu-pty [options] -- PROGRAM [ARGS...]\n"
                 "Runs PROGRAM in a pseudo-terminal through an emulation and prints screens.\n"
                 "\n"
                 "  --type NAME      emulation type (default VT100; CORE is the root emulator)\n"
                 "  --term NAME      TERM for the program (default: the type in lower case)\n"
                 "  --rows N         rows of the screen and the terminal (default 24)\n"
                 "  --cols N         columns (default 80)\n"
                 "  --script FILE    commands, one a line ('-' for standard input):\n"
                 "                     send \"BYTES\"   bytes to the program as they stand (C escapes,\n"
                 "                                    \\e for ESC)\n"
                 "                     key \"BYTES\"    typed keys: through the emulation's key output,\n"
                 "                                    which applies new-line mode, echo and compose\n"
                 "                     wait \"TEXT\"    until the screen shows TEXT\n"
                 "                     snap NAME      prints '=== NAME' and the screen\n"
                 "                     attrs NAME     prints '=== NAME' and the attribute runs\n"
                 "                                    ('ROW FIRST-LAST attr=XXXX ext=XXXX')\n"
                 "                     quiet          until the program is silent for a moment\n"
                 "                     end            until the program exits\n"
                 "                   without a script: until the program exits, then one snapshot\n"
                 "  --timeout SEC    longest wait of one command (default 20)\n"
                 "  --answerback T   the answerback text sent for ENQ (default empty)\n"
                 "  --help           this text\n"
                 "A snapshot is the screen's rows as the characters the host sent (trailing\n"
                 "blanks removed) and 'cursor ROW COL'. Exit status 0, 4 when a wait timed\n"
                 "out (the screen is printed to standard error), 2 for bad arguments.\n");
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'e': out += '\x1b'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'x':
            if (i + 2 < s.size() + 1) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            break;
        default: out += c;
        }
    }
    return out;
}

bool Quoted(const std::string& line, std::string* out) {
    const size_t a = line.find('"');
    const size_t b = line.rfind('"');
    if (a == std::string::npos || b == a) return false;
    *out = Unescape(line.substr(a + 1, b - a - 1));
    return true;
}

class CPtySession {
public:
    CPtySession(emutest::EmuSession& emu, int timeoutSeconds) : m_emu(emu), m_timeout(timeoutSeconds) {}

    bool Start(char** argv, const std::string& term, int rows, int cols) {
        struct winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        m_pid = forkpty(&m_master, nullptr, nullptr, &ws);
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            setenv("TERM", term.c_str(), 1);
            unsetenv("COLUMNS");
            unsetenv("LINES");
            execvp(argv[0], argv);
            std::fprintf(stderr, "emu-pty: cannot run %s: %s\n", argv[0], std::strerror(errno));
            _exit(127);
        }
        return true;
    }

    // Reads what the program wrote for up to `ms` milliseconds; false once
    // the program has closed the terminal.
    bool Pump(int ms) {
        pollfd p{m_master, POLLIN, 0};
        const int r = poll(&p, 1, ms);
        if (r <= 0) return !m_closed;
        char buf[4096];
        const ssize_t n = read(m_master, buf, sizeof buf);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) m_emu.emulator->ParseHostChar(static_cast<BYTE>(buf[i]), 1);
        m_emu.emulator->ParseHostChar(255, 0);
        Answer();
        m_lastOutput = Now();
        m_outputSinceSend = true;
        return true;
    }

    void Send(const std::string& bytes) {
        WriteAll(bytes);
        m_outputSinceSend = false;
    }

    void Key(const std::string& bytes) {
        m_outputSinceSend = false;
        CEmulator& e = *m_emu.emulator;
        if (e.m_pKeyOutput)
            e.m_pKeyOutput->SendKeyText(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()),
                                        nullptr, 0, 0);
        else
            e.SendText(bytes.data(), static_cast<int>(bytes.size()), 0, 0);
        Answer();
    }

    // Until the program has answered the last keys, gone quiet and the
    // screen shows the text: text left over from the screen before the keys
    // does not count.
    bool WaitFor(const std::string& text) {
        const auto deadline = Now() + m_timeout * 1000;
        for (;;) {
            if (m_outputSinceSend && Screen().find(text) != std::string::npos) {
                Quiet(200);
                if (Screen().find(text) != std::string::npos) return true;
            }
            if (Now() > deadline) return false;
            if (!Pump(100)) return m_outputSinceSend && Screen().find(text) != std::string::npos;
        }
    }

    void Quiet(int ms) {
        const auto deadline = Now() + m_timeout * 1000;
        while (Now() - m_lastOutput < ms && Now() < deadline && !m_closed) Pump(ms);
    }

    bool End() {
        const auto deadline = Now() + m_timeout * 1000;
        while (!m_closed && Now() < deadline) Pump(200);
        return m_closed;
    }

    std::string Screen() const { return emutest::ScreenText(*m_emu.emulator); }

    int Finish() {
        if (m_master >= 0) close(m_master);
        int status = 0;
        if (m_pid > 0) {
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGHUP);
                waitpid(m_pid, &status, 0);
            }
        }
        return status;
    }

private:
    static long long Now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void Answer() {
        std::string& sent = emutest::SentText();
        if (sent.empty()) return;
        const std::string answer = sent;
        sent.clear();
        WriteAll(answer);
    }

    void WriteAll(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    emutest::EmuSession& m_emu;
    int m_timeout;
    int m_master = -1;
    pid_t m_pid = -1;
    bool m_closed = false;
    bool m_outputSinceSend = true;
    long long m_lastOutput = 0;
};

bool ParseCount(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string type = "VT100", term, script, answerback;
    int rows = 24, cols = 80, timeout = 20;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emu-pty: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--") {
            ++i;
            break;
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--type") {
            type = value("--type");
        } else if (a == "--term") {
            term = value("--term");
        } else if (a == "--answerback") {
            answerback = value("--answerback");
        } else if (a == "--script") {
            script = value("--script");
        } else if (a == "--rows") {
            if (!ParseCount(value("--rows"), 1, 144, &rows)) {
                std::fprintf(stderr, "emu-pty: --rows must be 1 to 144\n");
                return 2;
            }
        } else if (a == "--cols") {
            if (!ParseCount(value("--cols"), 1, 132, &cols)) {
                std::fprintf(stderr, "emu-pty: --cols must be 1 to 132\n");
                return 2;
            }
        } else if (a == "--timeout") {
            if (!ParseCount(value("--timeout"), 1, 3600, &timeout)) {
                std::fprintf(stderr, "emu-pty: --timeout must be 1 to 3600 seconds\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "emu-pty: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "emu-pty: no program to run (see --help)\n");
        return 2;
    }
    if (term.empty()) {
        term = type == "CORE" ? "dumb" : type;
        for (char& c : term) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    std::vector<std::string> commands;
    if (!script.empty()) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (script != "-") {
            file.open(script);
            if (!file) {
                std::fprintf(stderr, "emu-pty: cannot read %s\n", script.c_str());
                return 2;
            }
            in = &file;
        }
        std::string line;
        while (std::getline(*in, line)) {
            const size_t a = line.find_first_not_of(" \t");
            if (a == std::string::npos || line[a] == '#') continue;
            commands.push_back(line.substr(a));
        }
    }

    emutest::ResetNeighbours();
    emutest::SetTextSetting(EMUSET_ANSWERBACK, answerback);
    emutest::EmuSession emu(type, rows, cols);
    if (!emu.Made()) {
        std::fprintf(stderr, "emu-pty: emulation type %s is not built (see emu-replay --help)\n", type.c_str());
        return 2;
    }
    CPtySession pty(emu, timeout);
    if (!pty.Start(argv + i, term, rows, cols)) {
        std::fprintf(stderr, "emu-pty: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    int result = 0;
    if (commands.empty()) {
        pty.End();
        std::cout << pty.Screen();
    }
    for (const auto& c : commands) {
        std::istringstream w(c);
        std::string word;
        w >> word;
        std::string arg;
        if (word == "send" && Quoted(c, &arg)) {
            pty.Send(arg);
        } else if (word == "key" && Quoted(c, &arg)) {
            pty.Key(arg);
        } else if (word == "wait" && Quoted(c, &arg)) {
            if (!pty.WaitFor(arg)) {
                std::cout.flush();
                std::fprintf(stderr, "emu-pty: timed out waiting for \"%s\"; the screen:\n%s", arg.c_str(),
                             pty.Screen().c_str());
                result = 4;
                break;
            }
        } else if (word == "snap") {
            std::string name;
            std::getline(w, name);
            const size_t a = name.find_first_not_of(' ');
            std::cout << "=== " << (a == std::string::npos ? "" : name.substr(a)) << "\n" << pty.Screen();
        } else if (word == "attrs") {
            std::string name;
            std::getline(w, name);
            const size_t a = name.find_first_not_of(' ');
            std::cout << "=== " << (a == std::string::npos ? "" : name.substr(a)) << "\n"
                      << emutest::AttributeRuns(*emu.emulator);
        } else if (word == "quiet") {
            pty.Quiet(200);
        } else if (word == "end") {
            pty.End();
        } else {
            std::fprintf(stderr, "emu-pty: bad script line: %s\n", c.c_str());
            result = 2;
            break;
        }
    }
    std::cout.flush();
    pty.Finish();
    return result;
}
