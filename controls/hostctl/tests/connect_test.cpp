// The control against real peers on loopback: tools/tnhost for the
// connection (from a profile, and through a term3270 started by
// LaunchEXE).
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hostctl_fixture.h"
#include "tnhostproc.h"

using namespace hostctltest;

namespace {

// Adds a live tnhost server on loopback to the HostCtl fixture. SetUp readies OLE and the
// container before the host starts, and TearDown kills a leftover term3270 before the base class
// releases the control. The tests wait by pumping the message loop, and read progress from the
// container's event log through States() or from the host's own log.
class Connected : public HostCtl {
protected:
    void SetUp() override {
        HostCtl::SetUp();
        ASSERT_TRUE(host.Start(TNHOST, "3270", "")) << "tnhost did not start";
    }
    void TearDown() override {
        // A term3270 this test started goes with it.
        for (pid_t pid : Children("term3270")) {
            // SIGKILL cannot be caught, so the wait that follows ends soon. The wait reaps the
            // child, which would otherwise stay a zombie and still be found by Children in a later
            // test of the same process.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        HostCtl::TearDown();
    }
    // Lets CFGFileLoad take demo.cfg by its bare name from the installation folder. HOSTA gets the
    // port tnhost was given at run time and asks for device LUA1; HOSTB brings the profile count
    // to two.
    void UseProfileConfiguration() {
        SetInstallPath("C:\\TARVIC");
        CreateDirectoryA("C:\\TARVIC", nullptr);
        const std::string port = std::to_string(host.Port());
        WriteFileText("C:\\TARVIC\\demo.cfg",
                      "; WWW_VERSION(1)\r\n[Connection]\r\nType=0\r\n"
                      "[Profiles]\r\nCount=2\r\nProfile1=HOSTA\r\nProfile2=HOSTB\r\n"
                      "[Profile HOSTA]\r\nType=0\r\nHost=127.0.0.1\r\nPort=" + port +
                          "\r\nTN3270E=1\r\nDeviceName=LUA1\r\n"
                          "[Profile HOSTB]\r\nType=0\r\nHost=127.0.0.2\r\n");
    }
    // The states told by ConnectionStatus, in order.
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        // An event is logged as its id with the arguments in parentheses. For "1(3)" the rfind
        // from position 0 tests the prefix alone, and substr(2, 4 - 3) keeps "3".
        for (const std::string& e : container->eventLog)
            if (e.rfind("1(", 0) == 0) out.push_back(e.substr(2, e.size() - 3));
        return out;
    }
    // The processes of this test named `name`.
    static std::vector<pid_t> Children(const std::string& name) {
        std::vector<pid_t> out;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) return out;
        while (dirent* d = readdir(proc)) {
            // atoi gives 0 for entries such as "self" or "meminfo", so the check below leaves just
            // the numbered process folders.
            const pid_t pid = std::atoi(d->d_name);
            if (pid <= 0) continue;
            std::ifstream stat(std::string("/proc/") + d->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // The command name may itself hold blanks or parentheses, so the first ( and the last
            // ) bound it. In "812 (term3270) S 790" the name is term3270, the state S and the
            // parent 790.
            const size_t open = line.find('('), close = line.rfind(')');
            // A process that ended after readdir listed it gives an empty line, which is skipped
            // here.
            if (open == std::string::npos || close == std::string::npos) continue;
            const std::string comm = line.substr(open + 1, close - open - 1);
            int ppid = 0;
            char state = 0;
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid);
            // Asking for this process as the parent keeps a term3270 started by someone else out
            // of the list, and so out of reach of the kill in TearDown.
            if (comm == name && ppid == getpid()) out.push_back(pid);
        }
        closedir(proc);
        return out;
    }

    // As a member it is made before SetUp creates the container and goes after TearDown has
    // released it, the order that Pump asks for.
    platform::testing::Driver drive;
    hosttest::TnHost host;
};

}  // namespace

// Follows one connection from the loaded profile to the disconnect. The whole list of states is
// compared, so a state told twice, left out or out of order fails the test.
TEST_F(Connected, AProfileConnectsAndEachStateIsToldOnce) {
    UseProfileConfiguration();
    StartRunMode();
    // The event sink is connected before Connect, because the states are read from the log it
    // fills.
    ASSERT_EQ(S_OK, container->Advise(DIID__DtvhostctlEvents));
    IDispatch* profiles = Object("Profiles");
    EXPECT_EQ(0, GetLong(profiles, "Count"));
    ASSERT_EQ(S_OK, Call("CFGFileLoad", {Str("demo.cfg")}).hr);
    EXPECT_EQ(2, GetLong(profiles, "Count"));
    profiles->Release();
    ASSERT_EQ(S_OK, Call("InitConnectionFromProfile", {Str("HOSTA")}).hr);
    ASSERT_EQ(S_OK, Call("Connect").hr);
    // The empty check guards back(), which must not be called on an empty vector.
    ASSERT_TRUE(Pump(drive, [&] { return !States().empty() && States().back() == "3"; })) << host.LogPath();
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), States());
    // LUA1 is the DeviceName of HOSTA, so this line in the host's log shows that the profile's
    // settings went into the TN3270E negotiation.
    EXPECT_TRUE(host.LogHas("DEVICE-TYPE IBM-3278-2-E CONNECT LUA1")) << host.LogPath();
    IDispatch* status = Object("Status");
    EXPECT_EQ(3, GetLong(status, "ConnectionStatus"));
    status->Release();
    // While connected nothing may change the connection or start a copy.
    ExpectRaises(Call("Connect"), 1006, "Operation not allowed if not Disconnected");
    ExpectRaises(Call("InitConnection", {Long(1)}), 1006, "Operation not allowed if not Disconnected");
    ExpectRaises(Call("LaunchEXE"), 1006, "Operation not allowed if not Disconnected");
    // A change not yet stored is undone by the next state the engine tells.
    IDispatch* conn = Object("CurrentConnection");
    ASSERT_EQ(S_OK, Put(conn, "HostName", Str("elsewhere")).hr);
    Outcome off = Call("Disconnect", {Bool(false)});
    ASSERT_EQ(S_OK, off.hr) << off.scode << " " << off.text;
    ASSERT_TRUE(Pump(drive, [&] { return States().back() == "0"; }));
    EXPECT_EQ((std::vector<std::string>{"2", "3", "1", "0"}), States());
    EXPECT_EQ("127.0.0.1", GetText(conn, "HostName"));
    conn->Release();
    // A second Disconnect succeeds but tells no state: the log keeps the four it had.
    EXPECT_EQ(S_OK, Call("Disconnect", {Bool(false)}).hr);
    EXPECT_EQ(4u, States().size());
}

// The copy started for the connection runs embedded from a configuration
// in a temporary folder whose name holds a blank.
TEST_F(Connected, LaunchEXEStartsTerm3270ForTheConnection) {
    // The temporary folder, and TMPDIR pointing at it, for this test only.
    struct TempFolder {
        // mkdtemp replaces the six X in place, so this must be a writable array. The text takes 26
        // characters and a null of the 32.
        char path[32] = "/tmp/hostctl launch XXXXXX";
        std::string saved;
        bool had = false;
        TempFolder() {
            // ASSERT cannot be used in a constructor, so an empty path marks the failure. The test
            // checks for it after construction, and the destructor then removes nothing.
            if (mkdtemp(path) == nullptr) path[0] = '\0';
            const char* old = getenv("TMPDIR");
            had = old != nullptr;
            // The text is copied because the setenv below may invalidate the pointer that getenv
            // returned.
            saved = had ? old : "";
            setenv("TMPDIR", path, 1);
        }
        ~TempFolder() {
            // An unset variable and an empty one are kept apart, so TMPDIR returns to exactly the
            // state it had.
            if (had) {
                setenv("TMPDIR", saved.c_str(), 1);
            } else {
                unsetenv("TMPDIR");
            }
            // The overload with an error code reports a failed removal without throwing, since an
            // exception leaving a destructor would end the program.
            std::error_code ignored;
            if (path[0] != '\0') std::filesystem::remove_all(path, ignored);
        }
    } temp;
    ASSERT_NE('\0', temp.path[0]);
    StartRunMode();
    ExpectRaises(Call("LaunchEXE"), 1003, "Uninitialized Connection Object");
    ASSERT_EQ(S_OK, Call("InitConnection", {Long(1)}).hr);
    IDispatch* conn = Object("CurrentConnection");
    ASSERT_EQ(S_OK, Put(conn, "HostName", Str("127.0.0.1")).hr);
    ASSERT_EQ(S_OK, Put(conn, "Port", Long(host.Port())).hr);
    conn->Release();
    ASSERT_EQ(S_OK, Call("LaunchEXE").hr);
    // The host's log proves more than a running process would: term3270 read its configuration and
    // reached the host. The limit is 30 seconds here instead of Pump's default 20.
    EXPECT_TRUE(Pump(drive, [&] { return !host.LogAfter("negotiated").empty(); }, 30)) << host.LogPath();
    EXPECT_EQ(1u, Children("term3270").size());
    // The configuration it was given names the host: it is the user's alone.
    int configurations = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path)) {
        ++configurations;
        // The mask drops the set-id and sticky bits, and the rest must equal 0600. A single read
        // bit for group or others fails the check.
        EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                  entry.status().permissions() & std::filesystem::perms::all)
            << entry.path();
    }
    // Without this count an empty folder would pass, as the loop would have checked nothing.
    EXPECT_EQ(1, configurations);
}
