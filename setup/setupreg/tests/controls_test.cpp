// Scripts that register whole controls: the 5250 control's stand-in, a
// COM control of the platform's tests with its type library and
// categories, and the suite's own control once it is built.
#include "setuptest.h"

using namespace setuptest;

namespace {

constexpr const char* kStandinClsid = "CLSID\\{5250C7A1-0E5D-4B1A-9C35-52500000C711}";

// Gives no INS ENTRY or UNINS ENTRY, which leaves the choice of entries to the library.
std::string ControlAction(const std::string& file) {
    return Action(1, {{"TYPE", "DLL"}, {"FILE", file}, {"PATH TYPE", "WINDOWS"}});
}

std::set<std::string> Added(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::set<std::string> added;
    for (const auto& k : after) {
        if (!before.count(k)) added.insert(k);
    }
    return added;
}

// The category keys themselves ("...\Component Categories\{id}").
int Categories(const std::set<std::string>& keys) {
    // The prefix ends with the opening brace, so a later backslash marks a subkey: "{id}" counts,
    // "{id}\x" does not.
    const std::string prefix = "Software\\Classes\\Component Categories\\{";
    int n = 0;
    for (const auto& k : keys) {
        if (k.rfind(prefix, 0) == 0 && k.find('\\', prefix.size()) == std::string::npos) ++n;
    }
    return n;
}

bool HasPrefix(const std::set<std::string>& keys, const std::string& prefix) {
    for (const auto& k : keys) {
        if (k.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

TEST_F(SetupReg, RegistersAndUnregistersThe5250StandIn) {
    Script(0, ControlAction("tvhostctl5250.ocx"));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, std::string(kStandinClsid) + "\\ProgID", nullptr),
              "tvhostctl5250.tvhostctl5250Ctrl.1");
    const auto server = Text(HKEY_CLASSES_ROOT, std::string(kStandinClsid) + "\\InprocServer32", nullptr);
    // An ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(server);
    EXPECT_NE(server->find("libtvhostctl5250.so"), std::string::npos) << *server;
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kStandinClsid));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "tvhostctl5250.tvhostctl5250Ctrl.1"));
}

// The control's class, ProgID and type library come and go with the
// scripts; the categories it named stay, as they are everyone's.
void RegistersAsAControl(setuptest::SetupReg& test, const std::string& file) {
    // Must be taken before Register: keys already in the hive are not credited to the control.
    const auto before = HiveKeys("machine");
    EXPECT_EQ(test.Register(), S_OK);
    const auto added = Added(before, HiveKeys("machine"));
    EXPECT_TRUE(HasPrefix(added, "Software\\Classes\\CLSID\\{")) << file;
    EXPECT_TRUE(HasPrefix(added, "Software\\Classes\\TypeLib\\{")) << file;
    EXPECT_TRUE(HasPrefix(added, "Software\\Classes\\Component Categories\\{")) << file;
    std::string progid;
    for (const auto& k : added) {
        const std::string tail = "\\CLSID";
        // A ProgID is recognised by its CLSID subkey, as in "Software\Classes\Name.1\CLSID".
        // Refusing braces leaves out keys under a class id. The path is kept with its "\CLSID"
        // tail, and the last match in the set's order wins.
        if (k.rfind("Software\\Classes\\", 0) == 0 && k.size() > tail.size() &&
            k.compare(k.size() - tail.size(), tail.size(), tail) == 0 && k.find('{') == std::string::npos) {
            progid = k;
        }
    }
    // An empty progid would let the absence check after Unregister pass without looking at a real
    // key.
    EXPECT_FALSE(progid.empty()) << "no ProgID key";

    EXPECT_EQ(test.Unregister(), S_OK);
    const auto left = Added(before, HiveKeys("machine"));
    EXPECT_FALSE(HasPrefix(left, "Software\\Classes\\CLSID\\{")) << file;
    EXPECT_FALSE(HasPrefix(left, "Software\\Classes\\TypeLib\\{")) << file;
    EXPECT_FALSE(left.count(progid)) << progid;
    // Both counts are taken against the first snapshot, so the hive must not hold these two
    // categories beforehand.
    EXPECT_EQ(Categories(left), 2) << file;
    EXPECT_EQ(Categories(added), 2) << file;
}

TEST_F(SetupReg, RegistersACOMControlWithItsTypeLibrary) {
    char path[MAX_PATH];
    if (TvResolveModulePath("tvcomprobe.dll", path, sizeof path) == 0) GTEST_SKIP() << "no COM probe control";
    Script(0, ControlAction("tvcomprobe.dll"));
    RegistersAsAControl(*this, "tvcomprobe.dll");
}

TEST_F(SetupReg, RegistersTheSuitesOwnControl) {
    char path[MAX_PATH];
    if (TvResolveModulePath("tvhostctl.ocx", path, sizeof path) == 0) GTEST_SKIP() << "tvhostctl is not built";
    Script(0, ControlAction("tvhostctl.ocx"));
    RegistersAsAControl(*this, "tvhostctl.ocx");
}
