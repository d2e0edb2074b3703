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
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/keyoutput.h"
#include "core/neighbours/settings.h"
#include "tooling.h"

namespace {

// The defaults and exit codes in this text are written out by hand and come from main: VT100, 24
// rows, 80 columns, 20 seconds, and results 0, 1, 2, 4 and 5. A change there needs the same change
// here.
void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: emu-pty [options] -- PROGRAM [ARGS...]\n"
                 "Runs PROGRAM in a pseudo-terminal through an emulation and prints screens.\n"
                 "\n"
                 "  --type NAME      emulation type (default VT100; CORE is the root emulator)\n"
                 "  --term NAME      TERM for the program (default: the type in lower case)\n"
                 "  --rows N         rows of the screen and the terminal (default 24, or the\n"
                 "                   rows the emulation has, 25 on the PC consoles)\n"
                 "  --setting ID=VALUE  a numeric setting before the emulation is made (for\n"
                 "                   example 69=1 full 8-bit, 48=2 host-writable status line);\n"
                 "                   may be repeated\n"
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
                 "blanks removed) and 'cursor ROW COL'. A size the emulation does not offer is\n"
                 "refused with the sizes it offers. When the script is done the program is hung\n"
                 "up, then terminated, then killed, each after a moment.\n"
                 "Exit status 0; 1 when PROGRAM cannot be started; 2 for bad arguments or a bad\n"
                 "script; 4 when a wait or end timed out or a wait found the program gone (the\n"
                 "screen is printed to standard error); 5 when PROGRAM exited with a non-zero\n"
                 "status or was killed by a signal before the script was done.\n");
}

// The quoted argument of a script line; false with `error` set when there
// is none or it holds a bad escape.
bool Quoted(const std::string& line, std::string* out, std::string* error) {
    // The text runs from the first quote to the last one on the line, so quotes in between belong
    // to it. For wait "Menu" a is 5 and b is 10, which gives the 4 characters from position 6. The
    // pair "" gives an empty text, while a single quote makes a and b equal and is refused.
    const size_t a = line.find('"');
    const size_t b = line.rfind('"');
    if (a == std::string::npos || b == a) {
        *error = "no quoted text";
        return false;
    }
    std::string bad;
    if (!emutool::Unescape(line.substr(a + 1, b - a - 1), out, &bad)) {
        *error = "bad escape " + bad;
        return false;
    }
    return true;
}

// One program on one pseudo-terminal. Start comes first and Finish last, and Finish must be
// called, since no destructor ends the program. In between, Pump is the one place that reads
// output and hands it to the emulator; WaitFor, Quiet and End are loops around it. What the
// emulator wants to send gathers in emutest::SentText(), which Answer empties into the terminal.
// The session keeps a reference to the EmuSession, which must outlive it.
class CPtySession {
public:
    CPtySession(emutest::EmuSession& emu, int timeoutSeconds) : m_emu(emu), m_timeout(timeoutSeconds) {}

    // False after a message when there is no pseudo-terminal or the program
    // cannot be run: the child tells an exec failure through a pipe that a
    // successful exec closes.
    bool Start(char** argv, const std::string& term, int rows, int cols) {
        struct winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        int report[2];
        // Both ends close on exec. That is how success is told: the write end vanishes with the
        // exec and the parent's read returns 0.
        if (pipe2(report, O_CLOEXEC) != 0) {
            std::fprintf(stderr, "emu-pty: cannot make a pipe: %s\n", std::strerror(errno));
            return false;
        }
        // forkpty makes the child the leader of a new session and process group with the terminal
        // as its controlling one. Finish relies on this when it signals the group by the child's
        // pid.
        m_pid = forkpty(&m_master, nullptr, nullptr, &ws);
        if (m_pid < 0) {
            std::fprintf(stderr, "emu-pty: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
            close(report[0]);
            close(report[1]);
            return false;
        }
        if (m_pid == 0) {
            close(report[0]);
            setenv("TERM", term.c_str(), 1);
            // Curses programs may prefer these two variables to the size of the terminal, so
            // values inherited from the caller's shell would override ws.
            unsetenv("COLUMNS");
            unsetenv("LINES");
            execvp(argv[0], argv);
            // Saved at once, because the write below may change errno.
            const int error = errno;
            if (write(report[1], &error, sizeof error) < 0) {
            }
            // _exit, not exit: the child holds copies of the parent's unflushed output buffers and
            // exit handlers, which must not run twice.
            _exit(127);
        }
        // The parent's copy of the write end has to go before the read. While it is open the read
        // would never see the end of the pipe and would block after a successful exec.
        close(report[1]);
        int error = 0;
        ssize_t n;
        while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        close(report[0]);
        // Bytes in the pipe are the child's errno from execvp; 0 means that the exec closed the
        // pipe and the program is running.
        if (n > 0) {
            std::fprintf(stderr, "emu-pty: cannot run %s: %s\n", argv[0], std::strerror(error));
            // The child has already given up, so it is collected here, and m_pid goes back to -1
            // so that Finish has nothing to signal.
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            return false;
        }
        return true;
    }

    // Reads what the program wrote for up to `ms` milliseconds; false once
    // the program has closed the terminal.
    bool Pump(int ms) {
        pollfd p{m_master, POLLIN, 0};
        const int r = poll(&p, 1, ms);
        // Nothing to read within the time is not an end: the answer stays true until a read has
        // failed.
        if (r <= 0) return !m_closed;
        char buf[4096];
        const ssize_t n = read(m_master, buf, sizeof buf);
        // On Linux, reading the master fails with EIO once the last user of the terminal has
        // closed it, so an error counts as closing just as an end of file does.
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        // The cast keeps bytes from 128 up from turning negative. A 255 that the program itself
        // wrote goes in with 1 as second argument, which sets it apart from the single call with
        // 255 and 0 after each block.
        for (ssize_t i = 0; i < n; ++i) m_emu.emulator->ParseHostChar(static_cast<BYTE>(buf[i]), 1);
        m_emu.emulator->ParseHostChar(255, 0);
        // Reports asked for in this block go back before the next read; a program that waits for
        // its answer would otherwise stay silent and the wait would time out.
        Answer();
        emutool::DropCollected(false);
        m_lastOutput = Now();
        m_outputSinceSend = true;
        return true;
    }

    // The bytes skip the emulator's key handling. Clearing the flag makes the next WaitFor insist
    // on output read after this point.
    void Send(const std::string& bytes) {
        WriteAll(bytes);
        m_outputSinceSend = false;
    }

    void Key(const std::string& bytes) {
        m_outputSinceSend = false;
        CEmulator& e = *m_emu.emulator;
        // The key output may turn the keys into other bytes, so nothing is written from here
        // directly: Answer passes on what the emulator has put in SentText. An emulator without a
        // key output takes the keys through SendText.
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
        // In milliseconds. The longest timeout main accepts, 3600 seconds, gives 3600000, which
        // fits an int.
        const auto deadline = Now() + m_timeout * 1000;
        for (;;) {
            if (m_outputSinceSend && Screen().find(text) != std::string::npos) {
                // The text may show for a moment in a screen still being drawn. It counts only if
                // it is still there after 200 ms of silence; otherwise the loop goes on waiting.
                Quiet(200);
                if (Screen().find(text) != std::string::npos) return true;
            }
            if (Now() > deadline) return false;
            // After the terminal has closed no more output can come, so the screen as it stands
            // decides.
            if (!Pump(100)) return m_outputSinceSend && Screen().find(text) != std::string::npos;
        }
    }

    void Quiet(int ms) {
        // Silence is counted from the last output, not from this call. With output at 5000 and a
        // call at 5150 for 200 ms, one Pump runs to 5350 and the loop ends; a call made at 5200 or
        // later returns without pumping. The deadline stops a program that never falls silent.
        const auto deadline = Now() + m_timeout * 1000;
        while (Now() - m_lastOutput < ms && Now() < deadline && !m_closed) Pump(ms);
    }

    // Waits for the terminal to close, which is not yet the exit of the program: Finish collects
    // the status. Output is still parsed meanwhile, so the screen is the final one.
    bool End() {
        const auto deadline = Now() + m_timeout * 1000;
        while (!m_closed && Now() < deadline) Pump(200);
        return m_closed;
    }

    std::string Screen() const { return emutest::ScreenText(*m_emu.emulator); }
    bool Closed() const { return m_closed; }

    // Ends the program: a program still running is hung up, then terminated,
    // then killed (its whole process group, so nothing it started keeps the
    // terminal), each after a moment. The status of a program that had
    // exited by itself, or -1 when it had to be ended.
    int Finish() {
        // The master is closed before waiting, so no other method that uses the terminal may be
        // called after this one.
        if (m_master >= 0) close(m_master);
        m_master = -1;
        if (m_pid <= 0) return 0;
        int status = 0;
        // A program that closed the terminal is given a moment to exit.
        if (Reap(&status, m_closed ? 2000 : 0)) {
            // Closing the terminal hangs up a program still using it: ending
            // of that is our doing, as with the signals below, not its failure.
            if (!m_closed && WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) return -1;
            // This is the raw status of waitpid, to be taken apart with the W macros: on Linux an
            // exit with 3 arrives as 768.
            return status;
        }
        // The negative pid addresses the process group. SIGKILL cannot be caught, so its longer
        // wait only covers the kernel's clearing up; all three rounds together last at most about
        // 5.6 seconds.
        for (int signal : {SIGHUP, SIGTERM, SIGKILL}) {
            kill(-m_pid, signal);
            kill(m_pid, signal);
            if (Reap(&status, signal == SIGKILL ? 5000 : 300)) break;
        }
        m_pid = -1;
        return -1;
    }

private:
    // The steady clock does not jump when the system time is set, so deadlines hold.
    static long long Now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // Waits up to `ms` for the program to exit.
    bool Reap(int* status, int ms) {
        const auto deadline = Now() + ms;
        for (;;) {
            const pid_t r = waitpid(m_pid, status, WNOHANG);
            // An error such as ECHILD also ends the wait, as there is nothing left to collect;
            // *status then keeps the value the caller gave it.
            if (r == m_pid || (r < 0 && errno != EINTR)) return true;
            // Tested after waitpid, so that even a wait of 0 ms looks once.
            if (Now() >= deadline) return false;
            usleep(10000);
        }
    }

    void Answer() {
        std::string& sent = emutest::SentText();
        if (sent.empty()) return;
        // Copied and cleared before writing, because SentText is shared and what stays in it would
        // be sent again by the next Answer.
        const std::string answer = sent;
        sent.clear();
        WriteAll(answer);
    }

    // The terminal may take only part of the bytes: if 4 of 10 are taken, the next write offers
    // the 6 from offset 4. A failed write drops the rest without a message; that the program has
    // gone shows in Pump.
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
    // True at the start, so that a wait before the first key accepts what the program shows by
    // itself.
    bool m_outputSinceSend = true;
    long long m_lastOutput = 0;
};

struct Command {
    // After ReadScript this is one of send, key, wait, snap, attrs, quiet and end. The loop in
    // main relies on it and takes whatever is left at its last branch for end.
    std::string word;
    std::string arg;  // the unescaped text, or the snapshot's name
    int line;
};

// Reads and checks the whole script before the program starts; false after
// a message naming the bad line.
bool ReadScript(const std::string& script, std::vector<Command>* commands) {
    const int fd = emutool::OpenInput("emu-pty", script.c_str());
    if (fd < 0) return false;
    std::string text;
    char block[4096];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
    if (fd != STDIN_FILENO) close(fd);
    std::istringstream in(text);
    std::string line;
    // Blank lines and # lines are counted too, so the number in a message is the line of the
    // script.
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line[a] == '#') continue;
        line = line.substr(a);
        std::istringstream w(line);
        Command c{"", "", number};
        w >> c.word;
        std::string error;
        if (c.word == "send" || c.word == "key" || c.word == "wait") {
            if (!Quoted(line, &c.arg, &error)) {
                std::fprintf(stderr, "emu-pty: %s line %d: %s: %s\n", script.c_str(), number, error.c_str(),
                             line.c_str());
                return false;
            }
        } else if (c.word == "snap" || c.word == "attrs") {
            // The rest of the line is the name, inner blanks included: "snap  main menu" gives
            // "main menu". Without a name it stays empty.
            std::getline(w, c.arg);
            const size_t b = c.arg.find_first_not_of(' ');
            c.arg = b == std::string::npos ? "" : c.arg.substr(b);
        } else if (c.word != "quiet" && c.word != "end") {
            std::fprintf(stderr, "emu-pty: %s line %d: bad script line: %s\n", script.c_str(), number, line.c_str());
            return false;
        }
        commands->push_back(c);
    }
    return true;
}

void TimedOut(const std::string& what, CPtySession& pty) {
    // Snapshots already printed must come out before the message when both streams go to the same
    // place, as they do in the vttest test.
    std::cout.flush();
    std::fprintf(stderr, "emu-pty: %s; the screen:\n%s", what.c_str(), pty.Screen().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string type = "VT100", term, script, answerback;
    std::vector<emutool::SETTING> settings;
    int rows = 24, cols = 80, timeout = 20;
    bool rowsGiven = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop's own ++i lands on the next option: with --type at
        // 1 and VT220 at 2, the loop continues at 3. A missing value ends the tool here with
        // status 2.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emu-pty: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--") {
            // i now stands on the program's name. From there argv is already the list execvp
            // needs, since argv ends with a null pointer.
            ++i;
            break;
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--type") {
            type = value("--type");
        } else if (a == "--setting") {
            emutool::SETTING setting;
            if (!emutool::ParseSetting(value("--setting"), &setting)) {
                std::fprintf(stderr, "emu-pty: --setting must be ID=VALUE\n");
                return 2;
            }
            settings.push_back(setting);
        } else if (a == "--term") {
            term = value("--term");
        } else if (a == "--answerback") {
            answerback = value("--answerback");
        } else if (a == "--script") {
            script = value("--script");
        } else if (a == "--rows") {
            if (!emutool::ParseCount(value("--rows"), 1, 144, &rows)) {
                std::fprintf(stderr, "emu-pty: --rows must be 1 to 144\n");
                return 2;
            }
            rowsGiven = true;
        } else if (a == "--cols") {
            if (!emutool::ParseCount(value("--cols"), 1, 132, &cols)) {
                std::fprintf(stderr, "emu-pty: --cols must be 1 to 132\n");
                return 2;
            }
        } else if (a == "--timeout") {
            if (!emutool::ParseCount(value("--timeout"), 1, 3600, &timeout)) {
                std::fprintf(stderr, "emu-pty: --timeout must be 1 to 3600 seconds\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "emu-pty: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Covers both a missing -- and a -- with nothing after it.
    if (i >= argc) {
        std::fprintf(stderr, "emu-pty: no program to run (see --help)\n");
        return 2;
    }
    if (term.empty()) {
        // VT220 becomes vt220, the spelling terminfo uses; CORE has no such entry of its own here
        // and runs as dumb.
        term = type == "CORE" ? "dumb" : type;
        for (char& c : term) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    std::vector<Command> commands;
    if (!script.empty() && !ReadScript(script, &commands)) return 2;

    // The order matters: the reset comes before the settings, which it could otherwise undo, and
    // the settings come before the emulation that is made with them.
    emutest::ResetNeighbours();
    emutool::ApplySettings(settings);
    emutest::SetTextSetting(EMUSET_ANSWERBACK, answerback);
    emutest::EmuSession emu(type, rows, cols);
    if (!emu.Made()) {
        std::fprintf(stderr, "emu-pty: emulation type %s is not built (see emu-replay --help)\n", type.c_str());
        return 2;
    }
    // The program is told the size the screen really has, or none at all.
    if (!rowsGiven) rows = emu.emulator->Page()->m_rows;
    if (!emutool::HasAskedSize("emu-pty", type, *emu.emulator, rows, cols)) return 2;
    emu.window.keepOps = false;
    CPtySession pty(emu, timeout);
    if (!pty.Start(argv + i, term, rows, cols)) return 1;
    int result = 0;
    // Also the case for a script with nothing but blank and # lines. The screen goes to standard
    // output even after a timeout.
    if (commands.empty()) {
        if (!pty.End()) {
            TimedOut("timed out waiting for the program to exit", pty);
            result = 4;
        }
        std::cout << pty.Screen();
    }
    for (const auto& c : commands) {
        if (c.word == "send") {
            pty.Send(c.arg);
        } else if (c.word == "key") {
            pty.Key(c.arg);
        } else if (c.word == "wait") {
            if (!pty.WaitFor(c.arg)) {
                TimedOut(pty.Closed() ? "the program has exited without showing \"" + c.arg + "\""
                                      : "timed out waiting for \"" + c.arg + "\"",
                         pty);
                result = 4;
                // The commands left are dropped, since they count on a screen that never came, but
                // Finish below still ends the program.
                break;
            }
        } else if (c.word == "snap") {
            std::cout << "=== " << c.arg << "\n" << pty.Screen();
        } else if (c.word == "attrs") {
            std::cout << "=== " << c.arg << "\n" << emutest::AttributeRuns(*emu.emulator);
        } else if (c.word == "quiet") {
            pty.Quiet(200);
        } else if (!pty.End()) {
            TimedOut("timed out waiting for the program to exit", pty);
            result = 4;
            break;
        }
    }
    // Finish can take seconds, so the screens are put out first.
    std::cout.flush();
    const int status = pty.Finish();
    // An earlier result of 4 is kept. A status of -1 means the program was still running and had
    // to be ended, which is normal for a script without end and leaves the result 0.
    if (result == 0 && status > 0) {
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "emu-pty: %s exited with status %d\n", argv[i], WEXITSTATUS(status));
            result = 5;
        } else if (WIFSIGNALED(status)) {
            std::fprintf(stderr, "emu-pty: %s was killed by signal %d\n", argv[i], WTERMSIG(status));
            result = 5;
        }
    }
    return result;
}
