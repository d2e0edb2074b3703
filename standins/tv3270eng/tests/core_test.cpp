// The core's slots other than the connection: configuration files, the
// temporary configuration, snapshots and capture, selection events, colours
// and profiles, and the test settings.
#include "enginefixture.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace hosttest {
using EngineTest = EngineTestOf<hosteng::DataBlock3270>;
namespace {

// Binary mode keeps each "\r\n" as written, which the tests below match on. A file that can't be
// opened reads as an empty string, so their searches fail instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the key if it is missing. The ASSERT leaves only this helper, so a calling test runs on
// after a failure here.
void SetTestDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\Standins\\tv3270eng", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

TEST_F(EngineTest, ConfigurationSavedAndLoadedBack) {
    OpenEngine();
    // A fatal failure inside OpenEngine returns from that function alone, so the test has to stop
    // itself before it uses the block.
    if (HasFatalFailure()) return;
    hosteng::DataBlock3270* b = Block();
    std::strcpy(b->connection.hostName, "mainframe.example");
    b->connection.port = 2323;
    b->connection.model = 4;
    std::strcpy(b->connection.deviceName, "LU7");
    b->record.frameX = 11;
    b->record.frameWidth = 640;
    const std::string path = "/tmp/hosteng-cfg-" + std::to_string(getpid()) + ".cfg";
    ASSERT_TRUE(display->SaveConfigurationAs(path.c_str()));
    // rfind with position 0 can match only at offset 0, so this checks that the file begins with
    // the version line.
    EXPECT_EQ(ReadFile(path).rfind("; WWW_VERSION(1)\r\n", 0), 0u);
    EXPECT_STREQ(b->record.configFile, path.c_str());

    // The host name and frameX are overwritten in memory first. Otherwise their checks below would
    // pass even if loading did nothing.
    display->ResetConnection();
    EXPECT_STREQ(b->connection.hostName, "");
    b->record.frameX = 0;
    // Loading fills the same block and returns it, so b stays valid for the checks that follow.
    ASSERT_EQ(display->LoadConfiguration(path.c_str()), b);
    EXPECT_EQ(b->configurationLoaded, 1);
    EXPECT_STREQ(b->connection.hostName, "mainframe.example");
    EXPECT_EQ(b->connection.port, 2323);
    EXPECT_EQ(b->connection.model, 4);
    EXPECT_STREQ(b->connection.deviceName, "LU7");
    EXPECT_EQ(b->record.frameX, 11);
    EXPECT_EQ(b->record.frameWidth, 640);

    // A file that is not there leaves the block marked unusable.
    display->LoadConfiguration("/tmp/no-such-hosteng.cfg");
    EXPECT_EQ(b->configurationLoaded, 0);
    std::remove(path.c_str());
}

TEST_F(EngineTest, TemporaryConfigurationIsPrivateAndConnectsAtStart) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    std::strcpy(Block()->connection.hostName, "127.0.0.1");
    Block()->connection.port = static_cast<uint16_t>(host.Port());
    // The temporary folder is one of the test's, so the file is found on the host.
    const std::string folder = "/tmp/hosteng-tmp-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    // Must be set before the configuration is written, or the file would land outside the folder
    // read below.
    setenv("TMPDIR", folder.c_str(), 1);
    // Left 10 and right 410 give the Width=400 looked for in the file, and left comes back as
    // frameX 10 in the second engine.
    RECT popup{10, 20, 410, 320};
    char path[256] = {};
    ASSERT_TRUE(display->WriteTemporaryConfiguration(&popup, path));
    const std::string name(path);
    // Keeps what follows the last slash or backslash, since the returned path may be in Windows
    // form while ReadFile and stat need the host's. With no separator, npos + 1 wraps to 0 and the
    // whole name is kept.
    const std::string hostPath = folder + "/" + name.substr(name.find_last_of("\\/") + 1);
    const std::string text = ReadFile(hostPath);
    EXPECT_NE(text.find("ConnectAtStart=1"), std::string::npos) << hostPath;
    EXPECT_NE(text.find("Width=400"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(hostPath.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another engine opened on it connects by itself.
    hosteng::DisplayInterface* second = GetDisplayInterface(nullptr);
    const std::string line = std::string("-xOCX32 -f ") + path;
    ASSERT_TRUE(second->Open(nullptr, line.c_str(), 1, 1));
    RecordingSink sink2;
    // The sink is attached only after Open, so "state 1" has to be reported later, while Pump
    // runs.
    second->SetEventSink(&sink2);
    EXPECT_TRUE(Pump([&] { return sink2.Has("state 1"); }));
    auto* b2 = static_cast<hosteng::DataBlock3270*>(second->GetSessionData());
    EXPECT_EQ(b2->record.frameX, 10);
    // The second engine goes before its file, and the file before the folder, because rmdir
    // removes only an empty directory.
    ClearDisplayInterface(0, second);
    DeleteFileA(path);
    rmdir(folder.c_str());
}

TEST_F(EngineTest, SnapshotAndCaptureWriteRowsAsText) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    const std::string snap = "/tmp/hosteng-snap-" + std::to_string(getpid()) + ".txt";
    const std::string cap = "/tmp/hosteng-cap-" + std::to_string(getpid()) + ".txt";
    // Capture starts before the connection so that the first screen the host sends is in it.
    ASSERT_TRUE(display->StartFileCapture(cap.c_str()));
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; }));
    ASSERT_TRUE(display->TakeSnapshot(snap.c_str(), FALSE));
    // TRUE appends to the file that the FALSE call wrote, which is why USERID is counted twice
    // below.
    ASSERT_TRUE(display->TakeSnapshot(snap.c_str(), TRUE));
    const std::string text = ReadFile(snap);
    // The + 4 steps over two line ends: that of the TARVIC row and that of an empty row after it.
    // If the TARVIC row ended at offset 100, the USERID row would have to start at 104. This also
    // shows that blank rows are written without padding.
    EXPECT_EQ(text.find(" USERID ===>\r\n"), text.find("\r\n", text.find("TARVIC")) + 4);
    size_t count = 0;
    for (size_t at = text.find("USERID"); at != std::string::npos; at = text.find("USERID", at + 1)) ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_NE(ReadFile(cap).find(" USERID ===>"), std::string::npos);
    EXPECT_FALSE(display->TakeSnapshot("", FALSE));
    std::remove(snap.c_str());
    std::remove(cap.c_str());
}

TEST_F(EngineTest, SelectionAndClickEvents) {
    OpenEngine();
    if (HasFatalFailure()) return;
    // The order is left, top, right, bottom, so left is 2 and bottom is 3 in the block.
    RECT r{2, 1, 10, 3};
    display->SetSelection(&r);
    EXPECT_TRUE(sink.Has("selection"));
    EXPECT_EQ(Block()->selection.left, 2);
    EXPECT_EQ(Block()->selection.bottom, 3);
    drive.Click(window->GetSafeHwnd(), {30, 30});
    EXPECT_TRUE(sink.Has("activate 1"));
    display->DestroyEmulationWindow();
    drive.Idle();
    EXPECT_TRUE(sink.Has("destroyed"));
}

TEST_F(EngineTest, ColoursProfilesAndOtherConnectionTypes) {
    OpenEngine();
    if (HasFatalFailure()) return;
    const int n = display->GetColorCount();
    ASSERT_GT(n, 0);
    std::vector<hosteng::ColorEntry> colors(static_cast<size_t>(n));
    EXPECT_EQ(display->GetColors(colors.data(), n), n);
    colors[0].foreground = RGB(1, 2, 3);
    EXPECT_TRUE(display->SetColor(&colors[0]));
    std::vector<hosteng::ColorEntry> again(static_cast<size_t>(n));
    // Only one entry is requested, into a fresh array, so the colour compared comes from the
    // engine and not from the edited copy.
    display->GetColors(again.data(), 1);
    EXPECT_EQ(again[0].foreground, RGB(1, 2, 3));
    EXPECT_EQ(display->GetProfileCount(), 0);
    EXPECT_FALSE(display->LoadProfile("none", &Block()->connection));
    // Coax, gateway and 802.2 connections have no driver here.
    Block()->connection.connectionType = hosteng::kConnNW4SAA;
    // With a host name filled in, the refusal can't be put down to an empty one.
    std::strcpy(Block()->connection.hostName, "127.0.0.1");
    EXPECT_FALSE(display->ConnectHost());
    EXPECT_EQ(display->FileTransferSendDialog(), 2);
    // The alias is stored in upper case, and the two-letter one below is refused.
    EXPECT_TRUE(display->SetCountryAlias("ger"));
    EXPECT_STREQ(Block()->record.countryAlias, "GER");
    EXPECT_FALSE(display->SetCountryAlias("GE"));
    EXPECT_EQ(display->AboutDialog(), 1);
}

TEST_F(EngineTest, TestSettingsRefuseTheLoadOrScriptAnAnswer) {
    SetTestDword("Slot2", 0);
    EXPECT_EQ(display->QueryClose(nullptr), 0);
    // AboutDialog returns 1 without this value, as the test above expects. It is set after the
    // display was obtained, so the engine has to look it up at the call.
    SetTestDword("Slot37", 7);
    EXPECT_EQ(display->AboutDialog(), 7);
    // Comes last because it makes GetDisplayInterface return null; the display already held was
    // obtained before it.
    SetTestDword("RefuseLoad", 1);
    EXPECT_EQ(GetDisplayInterface(nullptr), nullptr);
}

}  // namespace
}  // namespace hosttest
