// CFGUpdateFromURL against a web server (tests/webpeer.py) and an FTP server
// (vsftpd) on loopback: newer copies are written beside the local file and
// replace it whole and read-only, equal ones write nothing, error pages,
// missing and unmarked files and cut transfers leave it alone.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <tvtest/sandbox.h>

#include "hostctl_fixture.h"
#include "cfgversion.h"
#include "peer.h"

using namespace hostctltest;

namespace {

class WebPeer {
public:
    ~WebPeer() { Stop(); }
    bool Start(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            execlp("python3", "python3", WEBPEER, folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(out[0]);
        if (line.rfind("webpeer: listening ", 0) != 0) return false;
        port_ = std::atoi(line.c_str() + 19);
        return port_ > 0;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The control in design mode (the update needs no engine) with its
// install folder C:\TARVIC, where the updated configurations go.
class ConfigUpdate : public HostCtl {
protected:
    void SetUp() override {
        HostCtl::SetUp();
        SetInstallPath("C:\\TARVIC");
        CreateDirectoryA("C:\\TARVIC", nullptr);
        container->SetUserMode(FALSE);
        ASSERT_EQ(S_OK, container->Create(kProgId));
    }
    static std::string Local(const char* name) {
        std::string path = std::string("C:\\TARVIC\\") + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<missing>";
        std::string out;
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
        CloseHandle(h);
        return out;
    }
    static bool ReadOnly(const char* name) {
        DWORD a = GetFileAttributesA((std::string("C:\\TARVIC\\") + name).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0;
    }
    Outcome UpdateFrom(const std::string& url, const std::string& name) {
        return Call("CFGUpdateFromURL", {Str(url), Str(name)});
    }
};

class WebUpdate : public ConfigUpdate {
protected:
    void SetUp() override {
        ConfigUpdate::SetUp();
        char made[] = "/tmp/hostctl-web-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(made));
        served = made;
        ASSERT_TRUE(peer.Start(served));
    }
    void TearDown() override {
        peer.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(served, ignored);
        ConfigUpdate::TearDown();
    }
    void Serve(const std::string& name, const std::string& body) {
        std::ofstream(served + "/" + name, std::ios::binary) << body;
    }
    Outcome Update(const std::string& path, const std::string& name) { return UpdateFrom(peer.Url(path), name); }

    std::string served;
    WebPeer peer;
};

// A configuration of about `size` bytes whose first line is its mark; the
// rest mixes cases, so that nothing may change it on the way.
std::string Configuration(const std::string& mark, size_t size) {
    std::string text = "; " + mark + " mixed Case text\r\n[Connection]\r\nHost=host.example\r\n";
    for (int i = 0; text.size() < size; ++i) text += "Key" + std::to_string(i) + "=Value of line " + std::to_string(i) + "\r\n";
    return text;
}

}  // namespace

TEST_F(WebUpdate, ANewerCopyReplacesTheFileWholeAndReadOnly) {
    WriteFileText("C:\\TARVIC\\demo.cfg", "; WWW_VERSION(1)\r\n[Connection]\r\n");
    // Larger than what the transfer keeps buffered at once.
    const std::string remote = Configuration("www_version(2.5)", 700 * 1024);
    Serve("demo.cfg", remote);
    ASSERT_EQ(S_OK, Update("/demo.cfg", "demo.cfg").hr);
    EXPECT_TRUE(Local("demo.cfg") == remote) << Local("demo.cfg").size() << " bytes";
    EXPECT_TRUE(ReadOnly("demo.cfg"));
    // A still newer one replaces the read-only copy.
    const std::string newer = Configuration("WWW_VERSION(3)", 100);
    Serve("demo.cfg", newer);
    ASSERT_EQ(S_OK, Update("/demo.cfg", "demo.cfg").hr);
    EXPECT_EQ(newer, Local("demo.cfg"));
    EXPECT_TRUE(ReadOnly("demo.cfg"));
    // A missing local file counts as version 0.
    ASSERT_EQ(S_OK, Update("/demo.cfg", "fresh.cfg").hr);
    EXPECT_EQ(newer, Local("fresh.cfg"));
}

TEST_F(WebUpdate, AnEqualOrOlderCopyWritesNothing) {
    const std::string local = "; WWW_VERSION(2)\r\n[Connection]\r\nHost=local\r\n";
    WriteFileText("C:\\TARVIC\\demo.cfg", local);
    for (const char* mark : {"WWW_VERSION(2)", "WWW_VERSION(1.5)"}) {
        SCOPED_TRACE(mark);
        Serve("demo.cfg", Configuration(mark, 300));
        ASSERT_EQ(S_OK, Update("/demo.cfg", "demo.cfg").hr);
        EXPECT_EQ(local, Local("demo.cfg"));
        EXPECT_FALSE(ReadOnly("demo.cfg"));
    }
}

TEST_F(WebUpdate, ErrorPagesUnmarkedFilesAndCutBodiesLeaveTheOldFile) {
    const std::string local = "; WWW_VERSION(1)\r\n[Connection]\r\n";
    WriteFileText("C:\\TARVIC\\demo.cfg", local);
    // The server's own 404 page.
    ExpectRaises(Update("/missing.cfg", "demo.cfg"), 1018, "Can not open URL");
    Serve("plain.cfg", Configuration("no mark here", 300));
    ExpectRaises(Update("/plain.cfg", "demo.cfg"), 1019, "Bad remote CFG file");
    Serve("nonumber.cfg", Configuration("WWW_VERSION(x)", 300));
    ExpectRaises(Update("/nonumber.cfg", "demo.cfg"), 1019, "Bad remote CFG file");
    Serve("cut.cfg", Configuration("WWW_VERSION(9)", 20000));
    ExpectRaises(Update("/cut/cut.cfg", "demo.cfg"), 1018, "Can not open URL");
    EXPECT_EQ(local, Local("demo.cfg"));
    EXPECT_EQ("<missing>", Local("demo.cfg.~new"));
    // Names are bare, and only web and FTP addresses are opened.
    ExpectRaises(Update("/cut.cfg", ""), 1001, "Bad parameter");
    Serve("nine.cfg", Configuration("WWW_VERSION(9)", 300));
    ExpectRaises(Update("/nine.cfg", "..\\demo.cfg"), 1001, "Bad parameter");
    ExpectRaises(Call("CFGUpdateFromURL", {Str("file:///etc/passwd"), Str("demo.cfg")}), 1018, "Can not open URL");
    // Nothing listens on the port any more.
    peer.Stop();
    ExpectRaises(Update("/nine.cfg", "demo.cfg"), 1018, "Can not open URL");
    EXPECT_EQ(local, Local("demo.cfg"));
}

// ---- the same by FTP, from a vsftpd of the test's own ----

namespace {

// Slow enough that an update of some hundred kilobytes can be watched.
constexpr int kFtpBytesPerSecond = 400 * 1024;

// A file of the install folder C:\TARVIC, as the host names it.
std::string HostPath(const std::string& name) { return tvtest::DriveC() + "/TARVIC/" + name; }

class FtpUpdate : public ConfigUpdate {
protected:
    void SetUp() override {
        ConfigUpdate::SetUp();
        if (HasFatalFailure()) return;
        root = tvtest::SandboxDir() + "/ftproot";
        if (!server.Start(root, {"anon_max_rate=" + std::to_string(kFtpBytesPerSecond)}))
            GTEST_SKIP() << "vsftpd could not be started on loopback";
    }
    void Serve(const std::string& name, const std::string& body) { tvtest::WriteHostFile(root + "/" + name, body); }
    Outcome Update(const std::string& remote, const std::string& name) {
        return UpdateFrom("ftp://127.0.0.1:" + std::to_string(server.port()) + "/" + remote, name);
    }

    std::string root;
    ftptest::Vsftpd server;
};

// Watches the install folder from another thread while an update runs: was
// the new copy seen with data in it beside the old file, still unchanged?
// `once` runs when that is first seen.
class Watcher {
public:
    Watcher(const std::string& name, const std::string& oldText, std::function<void()> once = {})
        : thread_([this, name, oldText, once] {
              const std::string temp = HostPath(name + ".~new");
              while (!stop_) {
                  std::error_code e;
                  if (!seen_ && std::filesystem::file_size(temp, e) > 0 && !e &&
                      tvtest::ReadHostFile(HostPath(name)) == oldText) {
                      seen_ = true;
                      if (once) once();
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~Watcher() { Stop(); }
    bool Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(FtpUpdate, ANewerCopyIsWrittenBesideTheOldFileAndThenReplacesIt) {
    const std::string local = "; WWW_VERSION(1)\r\n[Connection]\r\nHost=local\r\n";
    WriteFileText("C:\\TARVIC\\demo.cfg", local);
    const std::string remote = Configuration("www_version(2)", 600 * 1024);
    Serve("demo.cfg", remote);
    // A reader that opened the old file before the update.
    const int held = open(HostPath("demo.cfg").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    Watcher watch("demo.cfg", local);
    ASSERT_EQ(S_OK, Update("demo.cfg", "demo.cfg").hr);
    EXPECT_TRUE(watch.Stop()) << "no demo.cfg.~new with data beside the old file during the transfer";
    EXPECT_TRUE(Local("demo.cfg") == remote) << Local("demo.cfg").size() << " bytes";
    EXPECT_TRUE(ReadOnly("demo.cfg"));
    EXPECT_EQ("<missing>", Local("demo.cfg.~new"));
    // The new file was renamed over the old one, not written into it.
    char buffer[256];
    const ssize_t n = pread(held, buffer, sizeof buffer, 0);
    close(held);
    EXPECT_EQ(local, std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}

TEST_F(FtpUpdate, ATransferThatBreaksOffLeavesTheOldFile) {
    const std::string local = "; WWW_VERSION(1)\r\n[Connection]\r\nHost=local\r\n";
    WriteFileText("C:\\TARVIC\\demo.cfg", local);
    Serve("demo.cfg", Configuration("WWW_VERSION(9)", 600 * 1024));
    // Once the new copy is being written, the server's file shrinks: the
    // transfer ends short of the size the server announced.
    Watcher watch("demo.cfg", local, [this] { std::filesystem::resize_file(root + "/demo.cfg", 2000); });
    ExpectRaises(Update("demo.cfg", "demo.cfg"), 1018, "Can not open URL");
    EXPECT_TRUE(watch.Stop());
    EXPECT_EQ(local, Local("demo.cfg"));
    EXPECT_FALSE(ReadOnly("demo.cfg"));
    EXPECT_EQ("<missing>", Local("demo.cfg.~new"));
}

TEST_F(FtpUpdate, MissingUnmarkedAndEqualFilesLeaveTheOldFile) {
    const std::string local = "; WWW_VERSION(2)\r\n[Connection]\r\nHost=local\r\n";
    WriteFileText("C:\\TARVIC\\demo.cfg", local);
    Serve("plain.cfg", Configuration("no mark here", 300));
    Serve("same.cfg", Configuration("WWW_VERSION(2)", 300));
    // The server's 550 for a file it does not have.
    ExpectRaises(Update("missing.cfg", "demo.cfg"), 1018, "Can not open URL");
    ExpectRaises(Update("plain.cfg", "demo.cfg"), 1019, "Bad remote CFG file");
    EXPECT_EQ(S_OK, Update("same.cfg", "demo.cfg").hr);
    EXPECT_EQ(local, Local("demo.cfg"));
    EXPECT_FALSE(ReadOnly("demo.cfg"));
    EXPECT_EQ("<missing>", Local("demo.cfg.~new"));
}

TEST(WebUpdateVersions, MarksAreReadInAnyCaseAndErrorPagesAreKnown) {
    struct Case {
        const char* chunk;
        float version;
        bool errorPage;
    };
    const Case cases[] = {
        {"; WWW_VERSION(2)\r\n", 2, false},
        {"; www_version(1.25)", 1.25f, false},
        {"WWW_VERSION (3)", 0, false},
        {"WWW_VERSION(", 0, false},
        {"<html>404 Not Found</html>", 0, true},
        {"Error response", 0, true},
        {"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        bool errorPage = false;
        EXPECT_EQ(c.version, hostctl::RemoteConfigVersion(c.chunk, std::strlen(c.chunk), &errorPage));
        EXPECT_EQ(c.errorPage, errorPage);
    }
    // The chunk need not end in a zero, and may hold zeros.
    const char raw[] = {'W', 'W', 'W', '_', 'V', 'E', 'R', 'S', 'I', 'O', 'N', '(', '4', ')'};
    bool errorPage = false;
    EXPECT_EQ(4, hostctl::RemoteConfigVersion(raw, sizeof raw, &errorPage));
    const char zero[] = {'\0', 'W', 'W', 'W', '_', 'V', 'E', 'R', 'S', 'I', 'O', 'N', '(', '5', ')'};
    EXPECT_EQ(5, hostctl::LocalConfigVersion(zero, sizeof zero));
}
