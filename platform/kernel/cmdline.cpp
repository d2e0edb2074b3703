// Command lines: the Windows splitting and quoting rules, and the command
// line and start-up information of this process.
#include <platform/kernel.h>

#include "kernel/cp1252.h"
#include "kernel/process_internal.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::kernel {
namespace {

// Line breaks and other white space are ordinary characters here; just space and tab separate
// arguments.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct ProcessStart {
    std::string commandLine;  // 1252
    // Set when ReadProcessStart accepts the given command line and the show variable is a whole
    // number from 0 to 11.
    std::optional<WORD> showCommand;
};

// The kernel ends each argument with a zero byte, so empty arguments survive: "a", 0, 0, "b", 0
// gives "a", "" and "b". An unreadable file gives an empty list.
std::vector<std::string> HostArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(AnsiFromUtf8(std::string_view(all).substr(start, end - start)));
        start = end + 1;
    }
    return args;
}

// Wraps without escaping, because SplitCommandLine reads the program name up to the next quote and
// takes backslashes in it literally.
std::string QuoteProgram(const std::string& program) {
    bool blank = program.find_first_of(" \t") != std::string::npos;
    return blank || program.empty() ? "\"" + program + "\"" : program;
}

// Prefers the line in the environment, which keeps the original quoting, but only if it splits
// into this process's own arguments. Otherwise a line is rebuilt from those arguments and
// showCommand stays empty.
ProcessStart ReadProcessStart() {
    ProcessStart start;
    const std::vector<std::string> args = HostArguments();
    if (const char* given = std::getenv(kCommandLineVariable)) {
        std::string line = AnsiFromUtf8(given);
        std::vector<std::string> parsed = SplitCommandLine(line);
        // The program names are not compared, just the counts and the later arguments. The empty
        // checks must come first, or begin() + 1 would pass the end.
        bool matches = !parsed.empty() && !args.empty() && parsed.size() == args.size() &&
                       std::equal(parsed.begin() + 1, parsed.end(), args.begin() + 1);
        if (matches) {
            start.commandLine = line;
            if (const char* show = std::getenv(kShowCommandVariable)) {
                char* end = nullptr;
                long value = std::strtol(show, &end, 10);
                // Refuses text without digits (end == show) and trailing characters, as in "5x".
                if (end != show && *end == 0 && value >= 0 && value <= 11) start.showCommand = static_cast<WORD>(value);
            }
            return start;
        }
    }
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k) start.commandLine += ' ';
        start.commandLine += k ? QuoteArgument(args[k]) : QuoteProgram(args[k]);
    }
    return start;
}

// The environment is read at the first call; later changes to it have no effect.
ProcessStart& ThisProcessStart() {
    static ProcessStart* start = new ProcessStart(ReadProcessStart());  // handed out as LPSTR for ever
    return *start;
}

}  // namespace

// The first word follows simpler rules than the rest: no escapes, and quotes count only at its
// start. A blank line gives an empty list.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0, n = line.size();
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) return out;

    std::string word;
    if (line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"') word += line[i++];
        // A missing closing quote takes the rest of the line. Text right after the closing quote
        // starts the next argument.
        if (i < n) ++i;
    } else {
        while (i < n && !IsBlank(line[i])) word += line[i++];
    }
    out.push_back(word);

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        // Quotes may open and close inside an argument: a"b c"d is the single argument ab cd.
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if (!quoted && IsBlank(c)) break;
            if (c == '\\') {
                std::size_t backslashes = 0;
                while (i < n && line[i] == '\\') {
                    ++backslashes;
                    ++i;
                }
                // Backslashes are special only before a quote. Three and a quote give one
                // backslash and a literal quote; four give two, and the quote, left in place,
                // toggles quoting in the next round.
                if (i < n && line[i] == '"') {
                    arg.append(backslashes / 2, '\\');
                    if (backslashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(backslashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside quotes a doubled quote is one literal quote, and quoting goes on.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        out.push_back(arg);
    }
    return out;
}

// The inverse of the argument loop in SplitCommandLine. An empty argument must become "", or it
// would vanish between the blanks.
std::string QuoteArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Doubles the pending backslashes and adds one to escape the quote, so one backslash
            // and a quote become three and a quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Doubled because the closing quote follows; a single trailing backslash would escape it.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

}  // namespace platform::kernel

using namespace platform::kernel;

// Callers share one writable buffer, so what one of them writes there the next one sees.
LPSTR GetCommandLineA(void) { return ThisProcessStart().commandLine.data(); }

void GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) {
    if (!lpStartupInfo) return;
    std::memset(lpStartupInfo, 0, sizeof *lpStartupInfo);
    lpStartupInfo->cb = sizeof *lpStartupInfo;
    // Without a show command dwFlags stays 0, which marks wShowWindow as not in use.
    if (auto show = ThisProcessStart().showCommand) {
        lpStartupInfo->dwFlags = STARTF_USESHOWWINDOW;
        lpStartupInfo->wShowWindow = *show;
    }
}
