// helpdesk-wizard: runs a support wizard the way a program of the family
// does, on a real window when there is a display (headless otherwise), and
// on Finish writes what the library collected to a private folder. Nothing
// is sent anywhere, and the report holds no secret.
//
//   helpdesk-wizard [-f DEF.ini | -a APP] [-m 0|1|2] [-o FOLDER]
//
// Without -f and -a the first registered application that can be offered
// runs. The exit code is 0 after Finish, 1 after Cancel, 2 on a usage or
// load error, 3 when the report could not be written.
#include <helpdesk/helpdesk.h>
#include <platform/hostinfo.h>
#include <platform/present.h>
#include <platform/win32.h>

#include "redact.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Parses the options, loads a wizard definition from a file or the registry, runs it and, after
// Finish, writes a report folder. WriteReport walks the collected pages: FieldsOf prints fields,
// ReadWhole, CopyName and WritePrivate copy attached files, and HiveOf and ExportKey turn registry
// keys into text. Field values, file contents and registry values pass through the helpdeskreport
// functions before they are written. One set of taken names is shared by all copies in a run, and
// report.txt is written last, once every copy has succeeded.
constexpr const char* kCommon = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\2.00\\Desktop";
constexpr const char* kBase = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\CurrentVersion\\Applications";

// Returns the exit code for a usage error, so main can print the text and leave in one statement.
int Usage() {
    std::fprintf(stderr, "usage: helpdesk-wizard [-f DEF.ini | -a APP] [-m 0|1|2] [-o FOLDER]\n");
    return 2;
}

// A file of the report, readable by its owner only.
bool WritePrivate(const std::string& path, const std::string& text) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The mode
    // given here counts only when the file is created, so the fchmod below gives a file left from
    // an earlier run the same mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done until the text is out.
    // A call interrupted by a signal is repeated, and a result of zero ends in failure instead of
    // looping for ever.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    return ::close(fd) == 0;
}

// Appends to out without clearing it, so the caller passes an empty string. The result is false
// when the file cannot be opened, and an empty file is a success.
bool ReadWhole(const std::string& hostPath, std::string& out) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (f == nullptr) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return true;
}

// A name for a copy in the report folder: the file's own name, made safe
// and unique there.
std::string CopyName(const std::string& path, std::set<std::string>& taken, const char* suffix = "") {
    // Both separators are looked for because the input is a Windows path or a registry key:
    // "C:\TARVIC\TELNET.CFG" gives "TELNET.CFG", and a name without a separator is kept whole.
    std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    for (char& c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be replaced as control characters.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == ':') c = '_';
    }
    // The underscore keeps "." and ".." from naming a folder and keeps the copy from being a
    // hidden file.
    if (name.empty() || name[0] == '.') name = "_" + name;
    name += suffix;
    if (name == "report.txt") name = "_" + name;
    std::string unique = name;
    // The number goes in front so the extension stays: a second win.ini becomes "2-win.ini", a
    // third "3-win.ini".
    for (int i = 2; taken.count(unique) != 0; ++i) unique = std::to_string(i) + "-" + name;
    taken.insert(unique);
    return unique;
}

// A registry key and everything below it as text, secrets removed.
void ExportKey(HKEY parent, const std::string& path, const std::string& shown, std::string& out) {
    // path is relative to parent and used for opening, while shown is the full name with the hive
    // and is used for the text. A key that cannot be opened adds nothing to out, which WriteReport
    // recognises by the empty text.
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out += "[" + shown + "]\r\n";
    for (DWORD i = 0;; ++i) {
        char name[1024] = {};
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        DWORD dataSize = 0;
        // The first call only asks for the type and the data size, and the second fetches the data
        // into a buffer of that size.
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) break;
        // The extra zero byte ends string data that was stored without a terminator, and keeps the
        // buffer non-empty for a value of size 0.
        std::vector<BYTE> data(dataSize + 1, 0);
        // The call before has overwritten nameSize with the length of the name, so it must be set
        // back to the room in the buffer.
        nameSize = sizeof name;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
        // A value with an empty name is the default value of the key, written as @ in registry
        // text.
        const std::string valueName = name[0] != '\0' ? "\"" + std::string(name) + "\"" : "@";
        if (type == REG_DWORD && dataSize >= 4) {
            DWORD v = 0;
            std::memcpy(&v, data.data(), 4);
            char text[32];
            std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(v));
            out += valueName + "=" + helpdeskreport::RedactValue(name, text) + "\r\n";
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            out += valueName + "=\"" + helpdeskreport::RedactValue(name, reinterpret_cast<const char*>(data.data())) +
                   "\"\r\n";
        } else {
            // Takes the remaining types, and also a REG_DWORD with fewer than 4 bytes. The bytes
            // 01 and ff become "01,ff", with no comma before the first.
            std::string hex;
            for (DWORD b = 0; b < dataSize; ++b) {
                char two[4];
                std::snprintf(two, sizeof two, b ? ",%02x" : "%02x", data[b]);
                hex += two;
            }
            out += valueName + "=hex:" + helpdeskreport::RedactValue(name, hex) + "\r\n";
        }
    }
    out += "\r\n";
    // The names are gathered first so that this key can be closed before the recursion. Each
    // subkey is opened again from the hive by its longer path, so a deep tree does not hold one
    // open handle per level.
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[261] = {};
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name);
    }
    RegCloseKey(key);
    for (const std::string& sub : subkeys) ExportKey(parent, path + "\\" + sub, shown + "\\" + sub, out);
}

// Splits the hive off the front and changes path in place: "HKEY_CURRENT_USER\Software\Tarvic"
// returns that hive and leaves "Software\Tarvic", and a hive name alone leaves an empty path. If
// no hive matches, the result is null and path is unchanged.
HKEY HiveOf(std::string& path) {
    const std::pair<const char*, HKEY> hives[] = {
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_USERS", HKEY_USERS},                 {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
    for (const auto& [name, hive] : hives) {
        const size_t n = std::strlen(name);
        // The name must be followed by a backslash or the end, so "HKEY_USERS2" does not pass for
        // HKEY_USERS.
        if (path.compare(0, n, name) == 0 && (path.size() == n || path[n] == '\\')) {
            path = path.size() > n ? path.substr(n + 1) : "";
            return hive;
        }
    }
    return nullptr;
}

// Prints one "name = value" entry per field. In the loop over line breaks the search resumes
// behind the newline just inserted, otherwise it would find the same one again and never end.
void FieldsOf(CPageDataInfo* page, std::string& out) {
    for (POSITION pos = page->GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* field = page->GetFieldNext(pos);
        // A field named for a password keeps its value out of the report too.
        std::string value = helpdeskreport::RedactValue(static_cast<LPCSTR>(field->GetName()),
                                                        static_cast<LPCSTR>(field->GetValue()));
        // Continuation lines are indented so a value never looks like a field.
        for (size_t at = value.find('\n'); at != std::string::npos; at = value.find('\n', at + 3)) value.replace(at, 1, "\n    ");
        out += "  " + std::string(static_cast<LPCSTR>(field->GetName())) + " = " + value + "\n";
    }
}

// Returns false as soon as the folder or a write fails. Attachments that cannot be found, read or
// opened are skipped and do not fail the report.
bool WriteReport(CWizard& wizard, const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // EEXIST says only that something has this name. lstat does not follow a link, so a symbolic
    // link to a folder is refused, as is a folder that belongs to another user.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    ::chmod(folder.c_str(), 0700);
    std::string report = "Support report\n";
    std::set<std::string> taken{"report.txt"};
    CWizData* collected = wizard.GetWizData();
    bool haveSystem = false;
    for (POSITION pos = collected->GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* page = collected->GetPageNext(pos);
        report += "\n[" + std::string(static_cast<LPCSTR>(page->GetName())) + "]\n";
        if (page->GetName() == "System Attributes") haveSystem = true;
        if (page->GetType() == PAGE_INFO || page->GetType() == PAGE_PREDEFINED) {
            FieldsOf(static_cast<CPageDataInfo*>(page), report);
            continue;
        }
        if (page->GetType() != PAGE_ATTACH) continue;
        auto* attach = static_cast<CPageDataAttach*>(page);
        CPageAttach summary(attach);
        summary.UpdateSummary();
        std::string text = static_cast<LPCSTR>(summary.GetSummary());
        // Erasing the carriage return leaves the newline at the same index, so the search can go
        // on from there. The report then has plain newlines throughout.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
        report += text;
        for (POSITION f = attach->GetFileHeadPosition(); f != nullptr;) {
            CString path;
            if (!attach->GetFileNext(f)->GetFullPath(path)) continue;
            std::string content;
            if (!ReadWhole(platform::hostinfo::HostPathOf(static_cast<LPCSTR>(path)), content)) continue;
            const std::string name = CopyName(static_cast<LPCSTR>(path), taken);
            if (!WritePrivate(folder + "/" + name, helpdeskreport::RedactProfileText(content))) return false;
            report += "  copied " + std::string(static_cast<LPCSTR>(path)) + " as " + name + "\n";
        }
        for (POSITION k = attach->GetRegistryKeyHeadPosition(); k != nullptr;) {
            const std::string shown = static_cast<LPCSTR>(attach->GetRegistryKeyNext(k)->GetName());
            std::string path = shown;
            // HiveOf shortens path, so shown keeps the full name for the export headings, the
            // copy's name and the report.
            HKEY hive = HiveOf(path);
            if (hive == nullptr) continue;
            std::string text;
            ExportKey(hive, path, shown, text);
            if (text.empty()) continue;
            const std::string name = CopyName(shown, taken, ".reg");
            if (!WritePrivate(folder + "/" + name, text)) return false;
            report += "  copied " + shown + " as " + name + "\n";
        }
    }
    // The facts Start gathered, also when the mode copied no hidden page.
    if (!haveSystem) {
        // This reads the definition instead of the collected data. When the page does not exist,
        // the cast gives null and the section is left out.
        if (auto* system = dynamic_cast<CPageDataInfo*>(wizard.GetWizInput()->GetPage("System Attributes"))) {
            report += "\n[System Attributes]\n";
            FieldsOf(system, report);
        }
    }
    return WritePrivate(folder + "/report.txt", report);
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, app, folder = "helpdesk-report";
    int mode = PreviewAllPages;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so arguments are read in pairs, and a last one without a
        // partner is a usage error whatever it says.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "-f") file = value;
        else if (arg == "-a") app = value;
        else if (arg == "-o") folder = value;
        else if (arg == "-m" && value.size() == 1 && value[0] >= '0' && value[0] <= '2') mode = value[0] - '0';
        else return Usage();
    }
    if (!file.empty() && !app.empty()) return Usage();
    platform::present::Start();
    int code = 0;
    {
        // The inner braces end the wizard's life before platform::present::Stop runs.
        CWizard wizard;
        bool loaded = false;
        if (!file.empty()) {
            // A host path is taken as the host file it names.
            const std::string windows = file[0] == '/' ? platform::hostinfo::WindowsPathOf(file) : file;
            loaded = wizard.LoadFile(windows.c_str());
        } else if (!app.empty()) {
            loaded = wizard.LoadRegistry(kCommon, kBase, app.c_str());
        } else {
            // A second wizard holds the list of applications, so the one that runs receives only
            // the definition chosen. The loop ends at the first candidate that validates and
            // loads; one that validates but fails to load passes the turn to the next.
            CWizard all;
            all.LoadAllRegisteredApplications(kCommon, kBase);
            for (POSITION pos = all.GetAppsDataHeadPosition(); pos != nullptr && !loaded;) {
                CAppData* candidate = all.GetAppsDataNext(pos);
                if (all.ValidateRegisteredApplication(candidate))
                    loaded = wizard.LoadRegistry(kCommon, kBase, candidate->GetAppName());
            }
        }
        // A missing file reads as an empty definition: nothing to run.
        if (!loaded || wizard.GetWizInput()->GetPageCount() == 0) {
            std::fprintf(stderr, "helpdesk-wizard: no wizard definition could be loaded\n");
            code = 2;
        } else {
            const INT_PTR result = wizard.Start(mode);
            if (result == ID_WIZFINISH) {
                code = WriteReport(wizard, folder) ? 0 : 3;
                // The path goes to standard output and errors go to standard error, so a script
                // can pick up the report's name.
                if (code == 0) std::printf("%s/report.txt\n", folder.c_str());
            } else {
                code = 1;
            }
        }
    }
    platform::present::Stop();
    return code;
}
