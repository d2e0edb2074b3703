// The demonstration program's tree pane and its Listen command, as a
// process of its own: the tree of a folder made here, walked with keys, and
// a line sent by socat to the port it listens on shown in its log window.
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Runs the demonstration program as a separate process and checks it from outside, by sending keys
// and menu commands and reading back the text of its windows. One test goes through a single
// session, so its steps build on each other: the list is saved before the tree moves to another
// folder, and loading it later must bring the first rows back. The listening part comes last and
// finds its log window through the window list. Nearly every key or command is followed by a wait
// for idle, so that the next read sees its result.
constexpr UINT ID_NET_LISTEN = 32778;
constexpr UINT ID_VIEW_HIDE_FILES = 32779;
constexpr UINT ID_LIST_SAVE = 32780;
constexpr UINT ID_LIST_LOAD = 32781;

std::string InstallWithTree() {
    const std::string dir = tvtest::DriveC() + "/TREEDEMO";
    // The tree is made on the host side of drive C, and the configuration file names the same
    // folder as C:\TREEDEMO\tree.
    std::system(("mkdir -p '" + dir + "/tree/alpha' '" + dir + "/tree/beta' && cp '" FOUNDDEMO_PROGRAM "' '" + dir +
                 "/founddemo'").c_str());
    // Both texts are seven bytes long with their newline, hence the 7 in the expected list rows.
    tvtest::WriteHostFile(dir + "/tree/note.txt", "a note\n");
    tvtest::WriteHostFile(dir + "/tree/alpha/inner.txt", "inside\n");
    tvtest::WriteHostFile(dir + "/founddemo.CFG", "[Tree]\nFolder=C:\\TREEDEMO\\tree\n");
    return dir;
}

// Matches direct children only and gives null when none has the title.
HWND ChildNamed(platform::testing::RemoteProgram& remote, HWND parent, const std::string& title) {
    for (const auto& w : remote.ListWindows()) {
        if (w.parent == parent && w.title == title) return w.hwnd;
    }
    return nullptr;
}

WORD FreePort() {
    // A port from the kernel's range that socat can tell is free.
    for (int tries = 0; tries < 20; ++tries) {
        // Stays within 20000 to 39999: process 1000 tries 27000 first, then 27131. The process
        // number keeps parallel runs apart.
        const WORD port = static_cast<WORD>(20000 + (::getpid() * 7 + tries * 131) % 20000);
        // A failed connection means that nobody listens there. A missing socat would fail too, so
        // the caller looks for socat first.
        if (std::system(("socat -u /dev/null TCP:127.0.0.1:" + std::to_string(port) + " 2>/dev/null").c_str()) != 0) {
            return port;
        }
    }
    // Zero stands for no port found, which the caller asserts against.
    return 0;
}

TEST(FoundDemoPanes, TreeOfAFolderAndALineToTheListeningPort) {
    const std::string dir = InstallWithTree();
    tvtest::ProgramProcess demo(dir + "/founddemo");
    ASSERT_TRUE(demo.Start({}));
    platform::testing::RemoteProgram& remote = demo.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(remote.WaitIdle());
    HWND tree = ChildNamed(remote, frame, "Folders");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(remote.WaitForText(tree, "+ alpha"));
    // A minus marks an open folder and a plus a closed one; files have blanks there, and each
    // level indents by two.
    EXPECT_EQ(remote.Text(tree),
              "- C:\\TREEDEMO\\tree\n"
              "  + ..\n"
              "  + alpha\n"
              "  + beta\n"
              "    note.txt\n");
    // The list pane shows the files of the folder loaded last.
    HWND files = nullptr;
    for (const auto& w : remote.ListWindows()) {
        // Found by class, since no title is known for it; case is ignored.
        if (w.parent == frame && strcasecmp(w.className.c_str(), "ListBox") == 0) files = w.hwnd;
    }
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(remote.WaitForText(files, "note.txt"));
    EXPECT_EQ(remote.Text(files),
              "alpha\t0\tFolder\n"
              "beta\t0\tFolder\n"
              "note.txt\t7\tTXT file\n");
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        remote.Png(frame, std::string(keep) + "/founddemo-list.png", false);
    }

    ::PostMessageA(frame, WM_COMMAND, ID_LIST_SAVE, 0);
    ASSERT_TRUE(remote.WaitIdle());
    if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0) {
        // Rows count from 0, so ROW2 is note.txt, and bytes 4 to 11 hold its eight letters.
        EXPECT_EQ(tvtest::CommandOutput("/usr/bin/python3 -c \"import olefile,sys\no=olefile.OleFileIO(sys.argv[1])\n"
                                        "print(o.get_size('Files/ROW2/Cell0'), o.openstream('Files/ROW2/Cell0').read()[4:12])\" '" +
                                        dir + "/FILES.STG'"),
                  "376 b'note.txt'\n");
    }

    // Down twice selects alpha (loaded on the way), Enter opens it.
    for (UINT vk : {VK_DOWN, VK_DOWN}) {
        // The first Down only reaches the ".." row, the second alpha.
        ASSERT_TRUE(remote.KeyPress(vk));
        ASSERT_TRUE(remote.WaitIdle());
    }
    ASSERT_TRUE(remote.KeyPress(VK_RETURN));
    ASSERT_TRUE(remote.WaitIdle());
    EXPECT_NE(remote.Text(tree).find("  - alpha\n    + ..\n      inner.txt\n"), std::string::npos) << remote.Text(tree);
    EXPECT_EQ(remote.Text(files), "inner.txt\t7\tTXT file\n");
    // Load List brings back the rows saved from the first folder.
    ::PostMessageA(frame, WM_COMMAND, ID_LIST_LOAD, 0);
    ASSERT_TRUE(remote.WaitIdle());
    // The list held inner.txt just before, so an exact match shows that loading replaces the rows
    // instead of adding to them.
    EXPECT_EQ(remote.Text(files),
              "alpha\t0\tFolder\n"
              "beta\t0\tFolder\n"
              "note.txt\t7\tTXT file\n");

    ::PostMessageA(frame, WM_COMMAND, ID_VIEW_HIDE_FILES, 0);
    ASSERT_TRUE(remote.WaitIdle());
    EXPECT_TRUE(remote.WaitForText(tree, "+ beta"));
    // Hiding files also takes away the ".." row, and alpha is closed again.
    EXPECT_EQ(remote.Text(tree),
              "- C:\\TREEDEMO\\tree\n"
              "  + alpha\n"
              "  + beta\n");

    // Placed here so that the tree and list checks have run even without socat.
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is missing";
    const WORD port = FreePort();
    ASSERT_NE(port, 0);
    ::PostMessageA(frame, WM_COMMAND, ID_NET_LISTEN, 0);
    ASSERT_TRUE(remote.WaitIdle());
    // The command asks for a port; the carriage return confirms it.
    ASSERT_TRUE(remote.Type(std::to_string(port) + "\r"));
    ASSERT_TRUE(remote.WaitIdle());
    ASSERT_EQ(0, std::system(("socat -u SYSTEM:'echo hello from socat' TCP:127.0.0.1:" + std::to_string(port)).c_str()));
    HWND log = nullptr;
    std::string all;
    for (const auto& w : remote.ListWindows()) {
        all += w.className + " '" + w.title + "'\n";
        if (w.title.rfind("Log", 0) == 0) log = w.hwnd;
    }
    ASSERT_NE(log, nullptr) << all;
    // The view's text spans lines, which the window list's lines cannot
    // carry: its handle is read from the raw list.
    HWND view = nullptr;
    const std::string listing = tvtest::SandboxDir() + "/windows.txt";
    ASSERT_EQ(1, remote.Ask("list\t" + listing));
    std::istringstream lines(tvtest::ReadHostFile(listing));
    ::unlink(listing.c_str());
    char parentHex[32];
    // The raw list writes handles as bare hexadecimal, so the log's handle is put in that form and
    // compared as text.
    std::snprintf(parentHex, sizeof parentHex, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(log)));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string handle, parent, cls;
        std::getline(fields, handle, '\t');
        std::getline(fields, parent, '\t');
        std::getline(fields, cls, '\t');
        // Lines that merely continue some window's text lack these fields and are passed over.
        if (parent == parentHex && cls == "Edit") {
            view = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(handle, nullptr, 16)));
        }
    }
    ASSERT_NE(view, nullptr) << all;
    EXPECT_TRUE(remote.WaitForText(view, "hello from socat")) << remote.Text(view);
    EXPECT_NE(remote.Text(view).find("Accepted a caller from 127.0.0.1"), std::string::npos) << remote.Text(view);
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(demo.WaitExit(), 0);
}

}  // namespace
