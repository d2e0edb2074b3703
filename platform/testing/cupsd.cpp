// The private cupsd and job listener of the printing tests.
#include <platform/testing/cupsd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Runs a print server of the test's own and collects what it prints. Start writes the
// configuration into a fresh folder, points CUPS_SERVER at a socket there and forks cupsd; the
// queue and job methods then run lpadmin and lpstat, which find the server through that variable,
// so Start has to come first. A raw queue aimed at a JobListener's port delivers its bytes to a
// thread that stores them for Next, while the output of a PDF queue is searched for on disk by
// PdfOutput. The destructors stop the thread and the server.
extern char** environ;

namespace tvtest {

namespace {
constexpr const char* kDaemon = "/usr/sbin/cupsd";

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
}  // namespace

// Binding with port 0 lets the kernel pick a free port, which getsockname then reads back into
// port_. The thread starts last because Run uses fd_ at once.
JobListener::JobListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 8);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

// The descriptor is closed only after the join, since Run polls it until it sees stop_.
JobListener::~JobListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
}

// Jobs stay in jobs_ and taken_ only moves past them: after three jobs and one Next, Received
// still returns 3. On a time-out `out` is left as it was.
bool JobListener::Next(std::string& out, int ms) {
    std::unique_lock<std::mutex> lock(m_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return taken_ < jobs_.size(); })) return false;
    out = jobs_[taken_++];
    return true;
}

size_t JobListener::Received() {
    std::lock_guard<std::mutex> lock(m_);
    return jobs_.size();
}

void JobListener::Run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit brings the loop back to stop_ even when nobody connects.
        if (poll(&p, 1, 50) <= 0) continue;
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string data;
        char buf[65536];
        // One connection is one job: its bytes are gathered until the sender closes, and a
        // connection that sends nothing counts as an empty job.
        for (;;) {
            ssize_t n = read(c, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
        close(c);
        // Locked only once the whole job has been read, so a slow sender doesn't hold up Next or
        // Received.
        std::lock_guard<std::mutex> lock(m_);
        jobs_.push_back(std::move(data));
        cv_.notify_all();
    }
}

bool PrivateCupsd::Available() { return access(kDaemon, X_OK) == 0 && access("/usr/sbin/lpadmin", X_OK) == 0; }

bool PrivateCupsd::PdfAvailable() {
    return access("/usr/lib/cups/backend/cups-pdf", F_OK) == 0 &&
           access("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", R_OK) == 0 && getuid() == 0;
}

// True only once the server accepts connections. When it fails after the fork, pid_ and dir_ stay
// set and the destructor still cleans up.
bool PrivateCupsd::Start() {
    if (!Available()) return false;
    // Outside the sandbox's private folder: the server's filters run as
    // another user and must reach the spool.
    char pattern[] = "/tmp/tvcups.XXXXXX";
    if (!mkdtemp(pattern)) return false;
    dir_ = pattern;
    // mkdtemp makes the folder with mode 0700, which would shut out the lp user.
    chmod(dir_.c_str(), 0755);
    socket_ = dir_ + "/cups.sock";
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"}) {
        std::string p = dir_ + "/" + sub;
        mkdir(p.c_str(), 0755);
        if (getuid() == 0)
            if (passwd* lp = getpwnam("lp")) (void)!chown(p.c_str(), lp->pw_uid, lp->pw_gid);
    }
    // Unprivileged, the server runs everything as its own user.
    std::string grp = "lp";
    if (getuid() != 0) {
        group* g = getgrgid(getgid());
        grp = g ? g->gr_name : "nogroup";
    }
    // Each temporary stream is flushed and closed at the end of its statement, so the files are
    // complete before the server is forked.
    std::ofstream(dir_ + "/conf/cupsd.conf") << "Listen " << socket_ << "\n"
                                             << "LogLevel warn\nBrowsing No\nWebInterface No\n"
                                                "DefaultAuthType None\nMaxJobs 0\nPreserveJobHistory Yes\n"
                                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                "  </Limit>\n</Policy>\n";
    // FileDevice Yes is what lets AddFileQueue use a file: address.
    std::ofstream(dir_ + "/conf/cups-files.conf")
        << "ServerRoot " << dir_ << "/conf\nRequestRoot " << dir_ << "/spool\nCacheDir " << dir_ << "/cache\nStateDir "
        << dir_ << "/state\nTempDir " << dir_ << "/tmp\nAccessLog " << dir_ << "/log/access_log\nErrorLog " << dir_
        << "/log/error_log\nPageLog " << dir_ << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice Yes\n"
        << (getuid() == 0 ? "User lp\nGroup lp\nSystemGroup root\n" : "SystemGroup " + grp + "\n");
    // Every private server would number its jobs from 1, and cups-pdf names
    // its output by title and job number in one folder shared by all of
    // them: a job of one test would replace another's PDF. Each server
    // starts its numbers from its process's own range instead.
    firstJob_ = (getpid() % 200000) * 10000L + 1;
    // The server reads this at startup, so it must exist before the fork. Process 4321 gets 4321 *
    // 10000 + 1 = 43210001 as its first number; the largest possible start, 1999990001, still fits
    // a signed 32-bit job number.
    std::ofstream(dir_ + "/cache/job.cache") << "# Job cache file for CUPS\nNextJobId " << firstJob_ << "\n";
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    // Either variable would take precedence over the default queue set with lpadmin -d.
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    // Named strings, because argv keeps pointers into them until execve.
    std::string conf = dir_ + "/conf/cupsd.conf", files = dir_ + "/conf/cups-files.conf";
    // With -f the server stays in the foreground, so pid_ is the server itself and not a parent
    // that has already left.
    const char* argv[] = {kDaemon, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    std::string out = dir_ + "/log/stdout";
    // The server ends with the test process, however that ends.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that ends after the prctl call; one that ended
        // before it shows up here as a changed parent pid.
        if (getppid() != parent) _exit(127);
        int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execve(kDaemon, const_cast<char**>(argv), environ);
        _exit(127);
    }
    if (pid_ < 0) {
        pid_ = 0;
        return false;
    }
    // Up to 200 tries 25 ms apart, about five seconds.
    for (int i = 0; i < 200; ++i) {
        if (Connectable()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

PrivateCupsd::~PrivateCupsd() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // If the loop above already reaped the server, waitpid gives -1 here and not 0, so SIGKILL
        // goes only to a server still running after about two seconds.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    // These files lie outside dir_, so removing that folder would not reach them.
    if (!std::getenv("TV_KEEP_SANDBOX")) for (const std::string& f : pdfOutputs_) std::remove(f.c_str());
    if (!dir_.empty() && !std::getenv("TV_KEEP_SANDBOX")) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// The -E after -p enables the queue and makes it accept jobs. The default is set only if the queue
// was created.
bool PrivateCupsd::AddRawQueue(const std::string& name, int port, bool isDefault) {
    return Run("lpadmin -p " + name + " -E -v socket://127.0.0.1:" + std::to_string(port) +
               " -o media-default=iso_a4_210x297mm") &&
           (!isDefault || Run("lpadmin -d " + name));
}

bool PrivateCupsd::AddPdfQueue(const std::string& name, bool isDefault) {
    return Run("lpadmin -p " + name + " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd") &&
           (!isDefault || Run("lpadmin -d " + name));
}

bool PrivateCupsd::AddFileQueue(const std::string& name, const std::string& path, bool isDefault) {
    return Run("lpadmin -p " + name + " -E -v 'file:" + path + "' -o media-default=iso_a4_210x297mm") &&
           (!isDefault || Run("lpadmin -d " + name));
}

bool PrivateCupsd::DeleteQueue(const std::string& name) { return Run("lpadmin -x " + name); }

std::vector<std::string> PrivateCupsd::Jobs(const char* which) {
    std::vector<std::string> lines;
    std::string text = Capture("lpstat -W " + std::string(which) + " -o 2>/dev/null");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Empty lines are dropped: "a\n\nb" gives two entries.
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Only the sleeps count towards `ms`: 250 means checks at 0, 100 and 200, and 0 returns false
// without a check.
bool PrivateCupsd::WaitIdle(int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (Jobs("not-completed").empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Each call hands out a file not returned before, so two jobs with the same title are fetched by
// two calls. `ms` bounds the wait for the queue and then the search separately, so a call can take
// about twice that.
bool PrivateCupsd::PdfOutput(const std::string& title, std::string& path, int ms) {
    namespace fs = std::filesystem;
    WaitIdle(ms);
    // cups-pdf writes to its spool or to PDF in the job owner's home.
    std::vector<std::string> places = {"/var/spool/cups-pdf"};
    // The home folder comes from the user database, since the sandbox points HOME elsewhere.
    if (passwd* me = getpwuid(getuid())) places.push_back(std::string(me->pw_dir) + "/PDF");
    for (int waited = 0; waited < ms; waited += 200) {
        for (const std::string& place : places) {
        std::error_code ec;
        // The error code makes a folder that doesn't exist end the loop instead of throwing.
        for (auto it = fs::recursive_directory_iterator(place, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.find(title) != std::string::npos && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".pdf") == 0 && OwnJob(name) &&
                std::find(pdfOutputs_.begin(), pdfOutputs_.end(), it->path().string()) == pdfOutputs_.end() &&
                Finished(it->path().string())) {
                path = it->path().string();
                pdfOutputs_.push_back(path);
                return true;
            }
        }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The file appears when the converter starts writing it, which can be
// before the job that made it is even queued: it is done once its end
// marker is written.
bool PrivateCupsd::Finished(const std::string& pdf) {
    // Opened at the end so that tellg gives the size. Of a 1000-byte file the last 64 bytes are
    // read, from offset 936.
    std::ifstream in(pdf, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    if (size < 16) return false;
    const std::streamoff tail = std::min<std::streamoff>(size, 64);
    std::string end(static_cast<size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(end.data(), tail);
    return in && end.find("%%EOF") != std::string::npos;
}

// cups-pdf ends a file's name with "job_" and the job's number: the file is
// this server's when the number lies in its range.
bool PrivateCupsd::OwnJob(const std::string& name) const {
    // The last "job_" counts, as the title before it may contain one too. In
    // "Letter-job_43210007.pdf" strtol stops at the dot and gives 43210007, which belongs to a
    // server starting at 43210001.
    size_t at = name.rfind("job_");
    if (at == std::string::npos) return false;
    long job = std::strtol(name.c_str() + at + 4, nullptr, 10);
    return job >= firstJob_ && job < firstJob_ + 10000;
}

// A real connect is tried because the socket's file can exist before the server listens on it.
bool PrivateCupsd::Connectable() const {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

int OpenSockets() {
    int n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // Links of sockets read like "socket:[12345]", so a cut-off target still shows its prefix.
        // readlink adds no terminator, hence the explicit length below.
        char target[64] = {};
        ssize_t len = readlink(e.path().c_str(), target, sizeof target - 1);
        if (len > 0 && std::string(target, static_cast<size_t>(len)).rfind("socket:", 0) == 0) ++n;
    }
    return n;
}

// Returns standard output only and ignores the exit status; the result is empty when the command
// can't be started.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace tvtest
