// The Program Manager service: program groups and items of the desktop's
// menu. A group is a folder of the user's applications folder (marked so
// that only our own folders count as groups) and an item a desktop entry in
// it, so that what a program saves shows up where a Linux user looks.
#include <platform/kernel.h>
#include <platform/dde.h>

#include "dde/dde_internal.h"
#include "kernel/cp1252.h"
#include "kernel/hostpath.h"
#include "kernel/process_internal.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace platform::dde {
namespace {

// The file with this name holds the group's name as the program gave it, since the folder name may
// differ from it after Component.
constexpr char kMarker[] = ".tarvic-group";

// Held for a whole execute string or request, so commands from two conversations do not mix.
std::mutex g_lock;
// Process-wide, so it carries over from one execute string to the next. CreateGroup, ShowGroup and
// ReloadGroup set it; deleting that group clears it.
std::string g_currentGroup;  // the group of AddItem, DeleteItem, ReplaceItem

struct Command {
    std::string verb;
    std::vector<std::string> args;
};

// "[Verb(arg,arg)][Verb2()]": an argument ends at a comma or the closing
// parenthesis outside double quotes.
bool Parse(const std::string& text, std::vector<Command>& commands) {
    size_t p = 0;
    auto skip = [&] {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
    };
    skip();
    // Text with nothing but blanks holds no command and is refused.
    if (p == text.size()) return false;
    while (p < text.size()) {
        if (text[p] != '[') return false;
        ++p;
        Command command;
        while (p < text.size() && text[p] != '(' && text[p] != ']') command.verb += text[p++];
        // Parentheses are optional: "[Verb]" gives no arguments, while "[Verb()]" gives one empty
        // argument, so callers must test for empty as well as missing.
        if (p < text.size() && text[p] == '(') {
            ++p;
            for (;;) {
                skip();
                // Separators inside double quotes belong to the argument; an
                // argument that is one quoted text loses its quotes.
                size_t start = p;
                bool quoted = false;
                for (; p < text.size(); ++p) {
                    if (text[p] == '"') quoted = !quoted;
                    else if (!quoted && (text[p] == ',' || text[p] == ')')) break;
                }
                // A quote left open would have swallowed the rest of the text, so the whole string
                // is refused.
                if (quoted) return false;
                std::string arg = text.substr(start, p - start);
                while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
                // The quotes go only when the second one is also the last character: "a b" in
                // quotes loses them, but a quoted program followed by a quoted parameter keeps all
                // of its quotes for the command-line split.
                if (arg.size() >= 2 && arg.front() == '"' && arg.find('"', 1) == arg.size() - 1)
                    arg = arg.substr(1, arg.size() - 2);
                command.args.push_back(arg);
                if (p >= text.size()) return false;
                if (text[p] == ',') {
                    ++p;
                    continue;
                }
                if (text[p] != ')') return false;
                ++p;
                break;
            }
        }
        skip();
        if (p >= text.size() || text[p] != ']') return false;
        ++p;
        skip();
        commands.push_back(std::move(command));
    }
    return true;
}

bool Same(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// A name as one file-name component: no separators, no control characters,
// nothing hidden.
std::string Component(const std::string& name) {
    std::string utf8 = platform::kernel::Utf8FromAnsi(name);
    std::string out;
    for (char c : utf8) {
        // Unsigned, because bytes of 0x80 and above may be negative as plain char and would be
        // taken for control characters.
        auto b = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) ? '_' : c;
    }
    // An underscore in front covers the empty name and leading dots: ".." becomes "_..", which
    // cannot lead to the parent folder.
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}

// A value of a desktop entry: one line, backslashes escaped.
std::string EntryValue(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// One argument of the Exec key, quoted when it needs it.
std::string ExecArgument(const std::string& utf8) {
    std::string field;
    // An empty argument must be written as a pair of quotes, or it would vanish from the command
    // line.
    bool quote = utf8.empty();
    for (char c : utf8) {
        // A single percent sign starts a field code in the Exec key, so a literal one is doubled.
        if (c == '%') {
            field += "%%";
            continue;
        }
        if (std::string(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos) quote = true;
        // Within the quotes only these four need a backslash; the other characters listed above
        // just make the quotes necessary.
        if (c == '"' || c == '`' || c == '$' || c == '\\') field += '\\';
        field += c;
    }
    return quote ? "\"" + field + "\"" : field;
}

// The program of a Windows command line as the host file that runs it: the
// suite's programs are built without the ".EXE" and in lower case.
std::string HostProgram(const std::string& program) {
    std::string path = platform::kernel::HostPath(program);
    fs::path p(path.empty() ? program : path);
    std::string ext = p.extension().string();
    if (lstrcmpiA(ext.c_str(), ".exe") == 0) {
        std::string stem = p.stem().string();
        for (char& c : stem) c = static_cast<char>(platform::kernel::LowerCase1252(static_cast<BYTE>(c)));
        fs::path lowered = p.parent_path() / stem;
        // The lower-case name without extension wins if it exists or if the given file does not:
        // "Mail.EXE" becomes "mail". The given path stays only when it alone exists.
        if (fs::exists(lowered) || !fs::exists(p)) p = lowered;
    }
    return platform::kernel::Utf8FromAnsi(p.string());
}

// Splits the command line and quotes each part anew; only the first, the program, is mapped to a
// host file.
std::string Exec(const std::string& commandLine) {
    std::vector<std::string> args = platform::kernel::SplitCommandLine(commandLine);
    std::string exec;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) exec += ' ';
        exec += ExecArgument(i == 0 ? HostProgram(args[0]) : platform::kernel::Utf8FromAnsi(args[i]));
    }
    return exec;
}

// Different names can share a folder, as "a/b" and "a\b" both become "a_b".
fs::path GroupFolder(const std::string& group) { return fs::path(ProgramManagerFolder()) / Component(group); }

// The error code overload makes a missing or unreadable folder count as no group instead of
// throwing.
bool IsGroup(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / kMarker, ec);
}

// Writes beside the target and renames over it, so a reader finds either the old text or the whole
// new one. The inner scope closes the stream before the rename.
bool WriteFile(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    return !ec;
}

bool CreateGroup(const std::string& name) {
    if (name.empty()) return false;
    fs::path folder = GroupFolder(name);
    std::error_code ec;
    // An existing folder is no error, so creating a group again keeps its items, rewrites the
    // marker and makes it current.
    fs::create_directories(folder, ec);
    if (ec) return false;
    if (!WriteFile(folder / kMarker, name)) return false;
    g_currentGroup = name;
    return true;
}

bool DeleteGroup(const std::string& name) {
    fs::path folder = GroupFolder(name);
    if (name.empty() || !IsGroup(folder)) return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".desktop" || entry.path().filename() == kMarker)
            fs::remove(entry.path(), ec);
    // Removing a folder works only when it is empty, so one holding other files stays. Its marker
    // is gone by then, so it no longer counts as a group, and the call still succeeds.
    fs::remove(folder, ec);
    if (lstrcmpiA(g_currentGroup.c_str(), name.c_str()) == 0) g_currentGroup.clear();
    return true;
}

// The arguments by position are the command line, the name and the icon; further ones are ignored.
// An item of the same name in the group is overwritten.
bool AddItem(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty() || g_currentGroup.empty()) return false;
    fs::path folder = GroupFolder(g_currentGroup);
    if (!IsGroup(folder)) return false;
    // Without a name the item takes the file name of the command: "mail.exe" gives "mail".
    std::string name = args.size() > 1 && !args[1].empty() ? args[1] : fs::path(args[0]).stem().string();
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + EntryValue(platform::kernel::Utf8FromAnsi(name)) + "\n";
    // Backslashes are escaped twice, first for the Exec quoting and then as an entry value, so one
    // in an argument ends up as four in the file.
    text += "Exec=" + EntryValue(Exec(args[0])) + "\n";
    if (args.size() > 2 && !args[2].empty()) {
        std::string icon = platform::kernel::HostPath(args[2]);
        text += "Icon=" + EntryValue(platform::kernel::Utf8FromAnsi(icon.empty() ? args[2] : icon)) + "\n";
    }
    text += "Categories=Network;\n";
    text += "X-Tarvic-Group=" + EntryValue(platform::kernel::Utf8FromAnsi(g_currentGroup)) + "\n";
    text += "X-Tarvic-CommandLine=" + EntryValue(platform::kernel::Utf8FromAnsi(args[0])) + "\n";
    return WriteFile(folder / (Component(name) + ".desktop"), text);
}

bool DeleteItem(const std::string& name) {
    if (name.empty() || g_currentGroup.empty()) return false;
    std::error_code ec;
    // Removing a file that does not exist returns false, so deleting an unknown item fails the
    // command.
    return fs::remove(GroupFolder(g_currentGroup) / (Component(name) + ".desktop"), ec);
}

bool Run(const Command& c) {
    // A missing argument reads as empty, which the commands that need a name then refuse.
    const auto arg = [&](size_t i) { return i < c.args.size() ? c.args[i] : std::string(); };
    if (Same(c.verb, "CreateGroup")) return CreateGroup(arg(0));
    if (Same(c.verb, "ShowGroup") || Same(c.verb, "ReloadGroup")) {
        if (!IsGroup(GroupFolder(arg(0))) || arg(0).empty()) return false;
        g_currentGroup = arg(0);
        return true;
    }
    if (Same(c.verb, "DeleteGroup")) return DeleteGroup(arg(0));
    if (Same(c.verb, "AddItem")) return AddItem(c.args);
    if (Same(c.verb, "DeleteItem")) return DeleteItem(arg(0));
    // The item goes; the AddItem that follows puts its replacement in.
    if (Same(c.verb, "ReplaceItem")) {
        // The result is ignored, so replacing an item that does not exist yet succeeds as long as
        // a group is current.
        DeleteItem(arg(0));
        return !g_currentGroup.empty();
    }
    if (Same(c.verb, "ExitProgman")) return true;
    return false;
}

// The whole text is parsed before anything runs, so a syntax error changes nothing. Commands then
// run in order up to the first failure, and what the earlier ones did stays.
bool Execute(const std::string&, const std::string& text) {
    std::vector<Command> commands;
    if (!Parse(text, commands)) return false;
    std::lock_guard<std::mutex> guard(g_lock);
    for (const Command& command : commands)
        if (!Run(command)) return false;
    return true;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "GROUPS" lists the group names; another item is taken as a group name and returns its heading
// and items. No value is returned for an unknown group, which the client sees as not processed.
std::optional<std::string> Request(const std::string&, const std::string& item) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::error_code ec;
    if (Same(item, "GROUPS")) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(ProgramManagerFolder(), ec))
            if (entry.is_directory(ec) && IsGroup(entry.path())) names.push_back(ReadText(entry.path() / kMarker));
        // Directory order is unspecified, so sorting gives a stable answer.
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) text += name + "\r\n";
        // The null byte is part of the data, because clients read CF_TEXT up to a terminator.
        return text + '\0';
    }
    fs::path folder = GroupFolder(item);
    if (item.empty() || !IsGroup(folder)) return std::nullopt;
    std::vector<std::string> items;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".desktop") continue;
        std::istringstream lines(ReadText(entry.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Name=", 0) == 0) items.push_back(platform::kernel::AnsiFromUtf8(line.substr(5)));
    }
    std::sort(items.begin(), items.end());
    // The heading gives the name and the count: a group Mail with two items starts with "Mail",2
    // and is followed by one quoted name on each line.
    std::string text = "\"" + item + "\"," + std::to_string(items.size()) + "\r\n";
    for (const std::string& name : items) text += "\"" + name + "\"\r\n";
    return text + '\0';
}

}  // namespace

// Only absolute paths are accepted from the environment. The base folder must exist, but
// "applications" need not, as CreateGroup makes it. An absolute XDG_DATA_HOME that does not exist
// gives an empty result without trying HOME.
std::string ProgramManagerFolder() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.local/share";
    std::error_code ec;
    if (base.empty() || !fs::is_directory(base, ec)) return std::string();
    return base + "/applications";
}

std::optional<Service> ProgramManagerService() {
    if (ProgramManagerFolder().empty()) return std::nullopt;
    Service service;
    // DdeConnect asks this before it opens a conversation, so a topic other than PROGMAN, in
    // whatever case, is refused there.
    service.connect = [](const std::string& topic) { return Same(topic, "PROGMAN"); };
    service.execute = Execute;
    service.request = Request;
    return service;
}

}  // namespace platform::dde
