// Program Manager commands: each call is one DDE conversation that sends one
// command (or asks for one item) and ends.
#include "toolbox_internal.h"

#include <platform/dde.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr DWORD kTimeout = 1000;

HDDEDATA CALLBACK NoServerWork(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// One conversation with the Program Manager; `work` runs inside it.
template <typename Work>
bool Converse(Work&& work) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, &NoServerWork, APPCMD_CLIENTONLY | CBF_FAIL_ALLSVRXACTIONS, 0) !=
        DMLERR_NO_ERROR)
        return false;
    HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    HCONV conversation = DdeConnect(instance, progman, progman, nullptr);
    DdeFreeStringHandle(instance, progman);
    if (!conversation) {
        DdeUninitialize(instance);
        return false;
    }
    work(instance, conversation);
    DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return true;
}

int Execute(const std::string& command) {
    return Converse([&](DWORD instance, HCONV conversation) {
        HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                                            static_cast<DWORD>(command.size() + 1), 0, nullptr, CF_TEXT, 0);
        DWORD result = 0;
        DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFFu, conversation, nullptr, CF_TEXT,
                             XTYP_EXECUTE, kTimeout, &result);
    }) ? 1 : 0;
}

// A name or command line as one argument of a command. Text that would end
// the command or start another cannot be put in at all. Separators inside
// balanced double quotes belong to the argument already (a quoted program
// path); other text with separators is put in quotes as a whole.
std::optional<std::string> Argument(LPCSTR text) {
    std::string value = text ? text : "";
    bool quoted = false, separators = false;
    for (char c : value) {
        if (c == '[' || c == ']' || c == '\r' || c == '\n') return std::nullopt;
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ',' || c == '(' || c == ')')) separators = true;
    }
    if (quoted) return std::nullopt;
    if (!separators) return value;
    if (value.find('"') != std::string::npos) return std::nullopt;
    return "\"" + value + "\"";
}

// The item name is always sent in quotes; one already quoted is taken as it
// is, but only when it is one quoted word.
std::optional<std::string> QuotedItem(LPCSTR text) {
    std::string value = text ? text : "";
    if (value.find_first_of("[]\r\n") != std::string::npos) return std::nullopt;
    if (!value.empty() && value.front() == '"') {
        if (value.size() < 2 || value.back() != '"') return std::nullopt;
        if (value.find('"', 1) != value.size() - 1) return std::nullopt;
        return value;
    }
    if (value.find('"') != std::string::npos) return std::nullopt;
    return "\"" + value + "\"";
}

int Command(const char* verb, LPCSTR name) {
    std::optional<std::string> argument = Argument(name);
    if (!argument) return 0;
    return Execute(std::string("[") + verb + "(" + *argument + ")]");
}

}  // namespace

int WINAPI TV_pmCreateGroup(LPCSTR group, LPCSTR groupFile) {
    std::optional<std::string> name = Argument(group);
    if (!name) return 0;
    if (!groupFile || !*groupFile) return Execute("[CreateGroup(" + *name + ")]");
    std::optional<std::string> file = Argument(groupFile);
    if (!file) return 0;
    return Execute("[CreateGroup(" + *name + "," + *file + ")]");
}

int WINAPI TV_pmDeleteGroup(LPCSTR group) { return Command("DeleteGroup", group); }

int WINAPI TV_pmShowGroup(LPCSTR group, WORD show) {
    std::optional<std::string> name = Argument(group);
    if (!name) return 0;
    return Execute("[ShowGroup(" + *name + "," + std::to_string(show) + ")]");
}

int WINAPI TV_pmAddItem(LPCSTR commandLine, LPCSTR item, LPCSTR iconFile, WORD iconIndex, int, int, int) {
    std::optional<std::string> command = Argument(commandLine);
    std::optional<std::string> name = QuotedItem(item);
    if (!command || !name) return 0;
    std::string text = "[AddItem(" + *command + "," + *name;
    if (iconFile && *iconFile) {
        std::optional<std::string> icon = Argument(iconFile);
        if (!icon) return 0;
        text += "," + *icon + "," + std::to_string(iconIndex);
    } else {
        text += ",,0";
    }
    return Execute(text + ")]");
}

int WINAPI TV_pmDeleteItem(LPCSTR item) { return Command("DeleteItem", item); }
int WINAPI TV_pmReplaceItem(LPCSTR item) { return Command("ReplaceItem", item); }
int WINAPI TV_pmReload(LPCSTR group) { return Command("ReloadGroup", group); }
int WINAPI TV_pmExit(BOOL save) { return Execute(save ? "[ExitProgman(1)]" : "[ExitProgman(0)]"); }

int WINAPI TV_pmGetTopicInfo(LPCSTR item, LPSTR buffer) {
    if (!item || !buffer) return 0;
    return Converse([&](DWORD instance, HCONV conversation) {
        HSZ name = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        HDDEDATA data =
            DdeClientTransaction(nullptr, 0, conversation, name, CF_TEXT, XTYP_REQUEST, kTimeout, nullptr);
        if (data) {
            DdeGetData(data, reinterpret_cast<LPBYTE>(buffer), 4096, 0);
            DdeFreeDataHandle(data);
        }
        DdeFreeStringHandle(instance, name);
    }) ? 1 : 0;
}
