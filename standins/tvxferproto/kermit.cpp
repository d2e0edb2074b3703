// Kermit through the system's C-Kermit. It refuses a pipe, and in remote
// mode on a terminal it stops neither on a signal nor on its own ^C^C: it
// runs in local mode instead, its line a pseudo-terminal bridged to the port,
// its console a second one on which E asks it to end both sides with an
// Error packet. Its settings come from a private init file (its -C runs too
// late for them).
#include "child.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace xferproto {

// The display's lines: "NAME => AS" starts a file, "Size: N, Type: ..."
// gives its size, the rows of the table its bytes so far ("   12345   4%
// CPS  LENGTH"); the rest goes to the log.
void KermitReports::Line(std::string l) {
    if (std::isdigit(static_cast<unsigned char>(l[0]))) {
        char* end = nullptr;
        long long bytes = std::strtoll(l.c_str(), &end, 10);
        while (end && *end == ' ') ++end;
        // A row: the count, then the percentage.
        if (end && std::isdigit(static_cast<unsigned char>(*end))) {
            std::strtol(end, &end, 10);
            if (end && *end == '%') {
                if (bytes >= 0) st_->Bytes = st_->Size > 0 ? std::min<long long>(bytes, st_->Size) : bytes;
                return;
            }
        }
    }
    size_t arrow = l.find(" => ");
    if (arrow != std::string::npos && arrow > 0) {
        StartFile(l.substr(0, arrow));
        Say(port_, message_, l);
        return;
    }
    if (l.rfind("Size: ", 0) == 0) {
        long long size = std::strtoll(l.c_str() + 6, nullptr, 10);
        if (size > 0) st_->Size = size;
        if (size > 0 && st_->Bytes > size) st_->Bytes = size;
        return;
    }
    if (l.find("etr") != std::string::npos && l.find("Retr") != std::string::npos) st_->ErrorCount += 1;
    Say(port_, message_, l);
}

namespace {

// A private folder for the init file; removed with it.
struct InitFile {
    ~InitFile() {
        if (!path.empty()) ::unlink(path.c_str());
        if (!folder.empty()) ::rmdir(folder.c_str());
    }
    bool Write(const std::string& text) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tvkermit-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!::mkdtemp(name.data())) return false;
        folder = name.data();
        path = folder + "/init";
        std::ofstream out(path, std::ios::trunc);
        out << text;
        out.close();
        ::chmod(path.c_str(), 0600);
        return static_cast<bool>(out);
    }
    std::string folder, path;
};

std::string Settings(const Options& o, bool sending) {
    std::string s;
    // A pseudo-terminal has no carrier, no speed and no flow control.
    s += "set carrier-watch off\n";
    s += "set flow-control none\n";
    s += "set transfer display crt\n";
    s += o.Has(XFEROPT_TEXT_MODE) ? "set file type text\n" : "set file type binary\n";
    // 8th-bit prefixing: a 7-bit line.
    s += o.Has(XFEROPT_BINARY_PREFIX) ? "set parity space\n" : "set parity none\n";
    if (o.Has(XFEROPT_DISABLE_RLE)) s += "set repeat counts off\n";
    // The sender never picks where a file lands.
    s += "set receive pathnames off\n";
    if (sending) s += o.Has(XFEROPT_FULL_PATH) ? "set send pathnames absolute\n" : "set send pathnames off\n";
    return s;
}

int RunKermit(XFER_PORT* port, const std::vector<std::string>& what, const std::string& folder,
              XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle, const Options& o, bool sending) {
    InitFile init;
    if (!init.Write(Settings(o, sending))) {
        Say(port, message, "cannot write Kermit's settings");
        return XFER_NO_PROGRAM;
    }
    ChildSpec spec;
    spec.pty = true;
    spec.folder = folder;
    spec.argv = {"/usr/bin/kermit", "-y", init.path, "-l", kLineArg, o.Has(XFEROPT_TEXT_MODE) ? "-T" : "-i"};
    spec.argv.insert(spec.argv.end(), what.begin(), what.end());

    XFER_STATUS st{};
    st.Port = port;
    st.Sending = sending ? 1 : 0;
    KermitReports reports(port, message, &st);
    Protocol protocol;
    protocol.report = [&](const char* d, size_t n) { reports.Feed(d, n); };
    protocol.cancelToConsole = "E";
    Child child;
    if (!StartChild(spec, &child)) {
        Say(port, message, "cannot run " + spec.argv[0]);
        return XFER_NO_PROGRAM;
    }
    return RunBridge(port, &child, protocol, &st, idle, message);
}

}  // namespace
}  // namespace xferproto

using namespace xferproto;

int KermitSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                          const int32_t* options) {
    if (!port || !file || !*file) return XFER_REFUSED;
    Options o(options);
    bool subFolders = o.Has(XFEROPT_INCLUDE_SUBDIRS);
    std::vector<std::string> files = FilesOf(file, subFolders);
    if (files.empty()) {
        Say(port, message, std::string("no such file: ") + file);
        return XFER_FILE_ERROR;
    }
    // Names relative to the pattern's folder, where the program runs.
    std::string folder = FolderOf(file);
    std::vector<std::string> what;
    // With sub-folders the program walks them itself, matching the pattern.
    if (subFolders) return RunKermit(port, {"-L", "-s", AsArgument(BaseOf(file))}, folder, message, idle, o, true);
    what.push_back("-s");
    for (const std::string& f : files) {
        std::string rel = f.substr(folder == "." && f.find('/') == std::string::npos ? 0 : folder.size() + 1);
        what.push_back(AsArgument(rel));
    }
    return RunKermit(port, what, folder, message, idle, o, true);
}

int KermitReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                             const int32_t* options) {
    if (!port) return XFER_REFUSED;
    std::string folder = ReceiveFolder(port);
    if (folder.empty()) {
        Say(port, message, "no receive folder");
        return XFER_REFUSED;
    }
    return RunKermit(port, {"-r"}, folder, message, idle, Options(options), false);
}
