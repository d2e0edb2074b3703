// The system-information fields against the machine's own tools: what the
// report says of this Linux machine is what id, uname, lscpu, hostname,
// getent, ip, free, stat and dpkg-query say. A fixture root stands in for
// /proc and /sys where the machine cannot be made to differ.
#include <gtest/gtest.h>
#include <helpdesk/helpdesk.h>
#include <platform/hostinfo.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The field starts with the value "stale", so an empty result proves that a fact with nothing to
// report cleared it instead of leaving the old text.
std::string Fact(int type, const std::string& file = "") {
    CFieldSystem field;
    field.SetName("Fact");
    field.SetValue("stale");
    field.SetInfoType(type);
    field.FindValueAndSet(file.c_str());
    return static_cast<LPCSTR>(field.GetValue());
}

// Strips line ends and blanks from the end, but just blanks from the start. Text made of these
// characters alone becomes empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b);
}

// In a pipeline the locale setting reaches the first command only, so the tool whose wording
// matters has to stand first.
std::string Tool(const std::string& command) { return Trim(tvtest::CommandOutput("LC_ALL=C " + command)); }

// The set drops order and duplicates, so lists compare by content. Empty text gives a set with one
// empty string, not an empty set, which callers have to allow for.
std::set<std::string> Split(const std::string& text, const std::string& sep) {
    std::set<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t at = text.find(sep, start);
        parts.insert(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + sep.size();
    }
    return parts;
}

// Parsing stops at the first character that is no digit, so "4096 bytes" gives 4096; text without
// a number gives 0.
unsigned long long Number(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 10); }

// Resetting the root in the destructor puts the readers back on the real machine even when a
// failed ASSERT leaves the test early.
class HostRoot {
public:
    explicit HostRoot(const std::string& root) { platform::hostinfo::SetRoot(root); }
    ~HostRoot() { platform::hostinfo::SetRoot(""); }
};

const std::string kFixtures = std::string(TV_HELPDESK_TEST_DATA) + "/hostinfo";

}  // namespace

TEST(HelpdeskFacts, UserSystemAndProcessorAreTheMachinesOwn) {
    EXPECT_EQ(Fact(1), Tool("id -un"));
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    EXPECT_EQ(Fact(2), folder);
    GetSystemDirectoryA(folder, MAX_PATH);
    EXPECT_EQ(Fact(3), folder);
    EXPECT_EQ(Fact(4), Tool("uname -srvm"));
    const std::string model = Tool("lscpu | sed -n 's/^Model name: *//p' | head -1");
    // Where lscpu prints no model name there is nothing to compare with, so the check is skipped.
    if (!model.empty()) {
        EXPECT_EQ(Fact(5), model);
    }
    // The numbers on either side of the range 1 to 15 name no fact and must give an empty value.
    EXPECT_EQ(Fact(0), "");
    EXPECT_EQ(Fact(16), "");
}

TEST(HelpdeskFacts, HostNameWithAliasesAndTheAddressesOfTheName) {
    const std::string host = Tool("hostname");
    const std::string names = Fact(6);
    EXPECT_EQ(names.substr(0, names.find(',')), host);
    const std::string expected = Tool("getent ahostsv4 \"$(hostname)\" | awk '{print $1}' | sort -u | paste -sd,");
    const std::string addresses = Fact(7);
    // The report separates with a comma and a blank, the shell pipeline with a comma alone.
    std::set<std::string> got = Split(addresses, ", ");
    std::set<std::string> want = Split(expected, ",");
    // Without these two lines an empty list would compare as a set holding one empty string.
    if (expected.empty()) want.clear();
    if (addresses.empty()) got.clear();
    EXPECT_EQ(got, want) << addresses;

    // The replacement ignores the name it is asked for and gives fixed answers, so the expected
    // text does not depend on the machine's resolver. The host name itself still comes from the
    // machine.
    platform::hostinfo::SetHostLookup([](const std::string&, platform::hostinfo::HostEntry& out) {
        out.aliases = {"a", "b"};
        out.addresses = {"10.0.0.1", "192.168.1.2"};
        return true;
    });
    EXPECT_EQ(Fact(6), host + ", a, b");
    EXPECT_EQ(Fact(7), "10.0.0.1, 192.168.1.2");
    platform::hostinfo::SetHostLookup([](const std::string&, platform::hostinfo::HostEntry&) { return false; });
    EXPECT_EQ(Fact(6), host) << "a failed look-up keeps the name alone";
    EXPECT_EQ(Fact(7), "");
    // The replacement would stay in force for later tests. The checks above use EXPECT, which does
    // not leave the test, so this line is reached when one fails.
    platform::hostinfo::SetHostLookup(nullptr);
}

TEST(HelpdeskFacts, BootMouseAndNetworkFromTheMachineAndFromAFixture) {
    // The expected text uses the library's own parser, so this checks that the fact agrees with
    // it; the parser's rules are tested separately below.
    const std::string cmdline = tvtest::ReadHostFile("/proc/cmdline");
    EXPECT_EQ(Fact(8), platform::hostinfo::FailSafeCommandLine(cmdline) ? "Fail-safe boot" : "Normal boot");
    // For a line such as "1: lo: <LOOPBACK,UP>" the second field is "lo" and is dropped. One other
    // interface that is up is enough.
    const bool up = !Tool("ip -o link show up | awk -F': ' '$2 != \"lo\"' | head -1").empty();
    EXPECT_EQ(Fact(10), up ? "Network is present" : "Network is not present");
    const bool mouse = !Tool("grep -E '^H: Handlers=.*\\bmouse[0-9]+' /proc/bus/input/devices").empty();
    EXPECT_EQ(Fact(9), mouse ? "Mouse installed" : "No mouse installed");

    // From here to the end of the test the readers see the fixture, so comparisons with the real
    // machine have to stay above this line.
    HostRoot root(kFixtures + "/arm");
    EXPECT_EQ(Fact(8), "Fail-safe boot");
    EXPECT_EQ(Fact(9), "No mouse installed") << "a keyboard and a mousepad handler are no mouse";
    EXPECT_EQ(Fact(10), "Network is not present") << "only loopback is up";
    EXPECT_EQ(Fact(5), "ARMv7 Processor rev 4 (v7l)");
    // A reverse search limited to position 0 is a test for a prefix, so whatever follows the date
    // is left open.
    EXPECT_EQ(Fact(4).rfind("Linux 6.1.21-v7+ #1642 SMP Mon Apr  3 17:20:52 BST 2023 ", 0), 0u) << Fact(4);
}

TEST(HelpdeskFacts, TheReadersTakeWhatTheyUnderstand) {
    using platform::hostinfo::FailSafeCommandLine;
    using platform::hostinfo::MouseInDevices;
    using platform::hostinfo::ProcessorNameFrom;
    // An empty model name does not count, and the hardware line is used instead. With neither, as
    // in the next case, the machine name passed as second argument is the answer.
    EXPECT_EQ(ProcessorNameFrom("Hardware\t: BCM2835\nmodel name\t:\n", "armv7l"), "BCM2835");
    EXPECT_EQ(ProcessorNameFrom("processor : 0\n", "riscv64"), "riscv64");
    EXPECT_EQ(ProcessorNameFrom("model name : Example CPU @ 2.00GHz\nmodel name : other\n", "x86_64"),
              "Example CPU @ 2.00GHz");
    for (const char* line : {"ro single", "systemd.unit=rescue.target quiet", "emergency", "ro 1", "S"})
        EXPECT_TRUE(FailSafeCommandLine(line)) << line;
    // Words must match whole: "singleuser=0" is not "single", and the 1 that ends "/dev/sda1" is
    // not the word "1".
    for (const char* line : {"ro quiet splash", "singleuser=0", "root=/dev/sda1", ""})
        EXPECT_FALSE(FailSafeCommandLine(line)) << line;
    EXPECT_TRUE(MouseInDevices("H: Handlers=mouse0 event3\n"));
    EXPECT_FALSE(MouseInDevices("H: Handlers=kbd mousedev event3\n"));
    // The handler text stands inside a quoted name on an "N:" line, so it must not count as a
    // handler line.
    EXPECT_FALSE(MouseInDevices("N: Name=\"H: Handlers=mouse0\"\n"));
}

TEST(HelpdeskFacts, MemoryInWholeBytes) {
    const std::string total = Tool("free -b | awk '/^Mem:/ {print $2}'");
    EXPECT_EQ(Fact(11), total + " bytes");
    const unsigned long long avail = Number(Tool("free -b | awk '/^Mem:/ {print $7}'"));
    const unsigned long long got = Number(Fact(12));
    // Available memory changes between the two readings, hence the margin of a tenth plus 64
    // million bytes: for 8 billion available, 864 million either way.
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(avail), static_cast<double>(avail) * 0.1 + 64e6);
    // The bound works out at 536870912, so the machine needs more than that many bytes of memory
    // for this to hold.
    EXPECT_GT(Number(total), 2147483648ull / 4) << "the count is not held below 2 GB";
}

TEST(HelpdeskFacts, VirtualMemoryLeftUnderAnAddressSpaceLimit) {
    // As under prlimit --as: the limit less what the process has mapped.
    const int code = tvtest::RunInChild([] {
        // This runs in a child process so that the lowered limit does not bind the remaining
        // tests.
        const std::string status = tvtest::ReadHostFile("/proc/self/status");
        const size_t at = status.find("VmSize:");
        // The 7 skips the label "VmSize:", and the number after it is in units of 1024 bytes.
        const unsigned long long vm = std::strtoull(status.c_str() + at + 7, nullptr, 10) * 1024;
        rlimit limit{vm + (1ull << 30), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
        const unsigned long long left = std::strtoull(Fact(13).c_str(), nullptr, 10);
        // The limit leaves 1 GiB above what was mapped at the reading. Up to 64 MiB may be mapped
        // since, so the answer must lie above 1006632960 and at most at 1073741824.
        return left > (1ull << 30) - (64ull << 20) && left <= (1ull << 30) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    const std::string commit = Tool("awk '/^CommitLimit:/ {l=$2} /^Committed_AS:/ {c=$2} END {printf \"%.0f\", (l-c)*1024}' /proc/meminfo");
    if (Number(commit) > 0) {
        // Other processes commit and release memory between the two readings, so the figures can
        // agree only roughly.
        EXPECT_NEAR(static_cast<double>(Number(Fact(13))), static_cast<double>(Number(commit)), 256e6)
            << "without a limit: what the commit limit leaves";
    }
}

TEST(HelpdeskFacts, TheWholeSearchPath) {
    // The text is copied at once, because the pointer from getenv may no longer be good after
    // setenv.
    const std::string before = getenv("PATH");
    std::string path = before;
    while (path.size() < 3000) path += ":/opt/tarvic/tools/a-long-folder-name";
    SetEnvironmentVariableA("PATH", nullptr);
    setenv("PATH", path.c_str(), 1);
    const std::string fact = Fact(14);
    char expected[8192] = {};
    // The expected text is read through the Win32 call while the long path is still set, so the
    // fact is compared in the form that call gives.
    GetEnvironmentVariableA("PATH", expected, sizeof expected);
    // The old path is put back before the checks, since later tests start their tools by name.
    setenv("PATH", before.c_str(), 1);
    EXPECT_GE(fact.size(), 3000u);
    EXPECT_EQ(fact, expected);
}

TEST(HelpdeskFacts, AProgramOfTheMachineReportsItsDatesSizeAndPackage) {
    const std::string file = "/usr/bin/uname";
    const std::string text = Fact(15, platform::hostinfo::WindowsPathOf(file));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const std::string birth = Tool("stat -c %W " + file);
    // stat prints 0 or "-" when the file system records no birth time; the modification time then
    // stands in as the creation date.
    const std::string created = birth == "0" || birth == "-" ? Tool("stat -c %Y " + file) : birth;
    const std::string format = "+%A, %b %d %y %H:%M";
    const std::string expected = "Creation date = " + Tool("date -d @" + created + " '" + format + "'") +
                                 "\nModification date = " + Tool("date -d @" + Tool("stat -c %Y " + file) + " '" + format + "'") +
                                 "\nSize in bytes = " + Tool("stat -c %s " + file);
    // Only the beginning is compared because version lines may follow the size.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    const std::string version = Tool("dpkg-query -W -f='${Version}' coreutils");
    // The package lines are checked just where dpkg-query knows the package.
    if (!version.empty()) {
        EXPECT_NE(text.find("\nProductName = coreutils\nProductVersion = " + version + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nFileDescription = "), std::string::npos);
    }
    EXPECT_EQ(Fact(15, "C:\\no\\such\\file"), "");
}

TEST(HelpdeskFacts, ASuiteModuleReportsItsVersionLines) {
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA("TVHELPDESK.DLL"), path, MAX_PATH), 0u);
    const std::string text = Fact(15, path);
    CString version;
    // The expected version is read from the same module file, so the test needs no change when the
    // version does.
    CVersionInfo info(path);
    ASSERT_TRUE(info.GetProductVersion(version));
    EXPECT_NE(text.find("\nProductVersion = " + std::string(version)), std::string::npos) << text;
    EXPECT_NE(text.find("\nFileDescription = Support wizard library"), std::string::npos) << text;
    EXPECT_NE(text.find("Size in bytes = "), std::string::npos);
}
