// The send and receive option dialogs, driven headless: a thread timer plays
// the user once the modal dialog runs.
#include <tvasciixfer.h>

#include <platform/internal/gdi_support.h>
#include <platform/internal/user_internal.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>
#include <tvtoolbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The user: runs once the dialog shows, with the dialog's window.
std::function<void(HWND)> gUser;
HWND gDialog;

// SetTimer repeats until killed, so the timer goes first and the script runs once. With no window
// behind it, the timer is known by the id that is passed in here.
void CALLBACK PlayUser(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND dialog = GetActiveWindow();
    gDialog = dialog;
    if (gUser) gUser(dialog);
    // A dialog the user left open ends now (Cancel changes nothing more); one
    // that ended never sees this.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The timer has to be set before the dialog call, which blocks until the dialog ends; the dialog's
// own message loop then delivers it. The script therefore runs inside this call, and lambdas may
// capture the test's locals by reference. In the tests below a result of 1 stands for OK and 0 for
// Cancel.
int RunDialog(bool send, AFT_INSTANCE* h, std::function<void(HWND)> user) {
    gUser = std::move(user);
    SetTimer(nullptr, 0, 10, PlayUser);
    return send ? AFT_SendDlg(nullptr, h) : AFT_ReceiveDlg(nullptr, h);
}

// Page templates in protocol order.
constexpr int kSendPages[] = {750, 766, 751, 752, 753, 754, 755};
// Both tables are indexed by the protocol number, so their order must match it: protocol 2 has
// page 751 when sending and 759 when receiving.
constexpr int kReceivePages[] = {758, 767, 759, 760, 761, 762, 763};

// The same control id, such as 504, is used on several pages, so an id counts only together with
// its page template. TV_TabGetID turns the pair into the id the control has in the dialog.
HWND Item(HWND dialog, WORD id, int templateId) {
    return GetDlgItem(dialog, TV_TabGetID(dialog, id, MAKEINTRESOURCE(templateId)));
}

// SendMessageA returns after the dialog has handled the click, so a script can look at the outcome
// on its next line.
void Press(HWND dialog, WORD id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
// The message counts pages from 1 while protocols count from 0: protocol 2 is sent as 3.
void ShowPage(HWND dialog, int protocol) { SendMessageA(dialog, WM_TVTABSELECT, protocol + 1, 0); }
bool Checked(HWND dialog, WORD id, int templateId) {
    return SendMessageA(Item(dialog, id, templateId), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Gives every test a handle whose pages would pass the path check: each send path names an
// existing file and each receive path an existing folder. A test that presses OK without touching
// the paths relies on this.
class AftDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tvtest::SandboxDir();
        h = AFT_Create(nullptr);
        AFT_ReadConfig(h, (dir + "/p.ini").c_str(), 1);
        file = dir + "/there.bin";
        tvtest::WriteHostFile(file, "x");
        for (AFT_PROTOCOL_BLOCK* b : h->Blocks) {
            std::strcpy(b->SFile, file.c_str());
            std::strcpy(b->RFile, dir.c_str());
        }
        // The record of message boxes is global, so boxes left by an earlier test would otherwise
        // be counted in this one.
        platform::user::ClearRecordedMessageBoxes();
    }
    void TearDown() override { AFT_Destroy(h); }

    std::string dir, file;
    AFT_INSTANCE* h = nullptr;
};

// The protocol is not stored while the dialog opens, which is why it is sampled inside the script:
// it still reads Kermit there and turns to Ymodem after the page change and OK.
TEST_F(AftDialogs, ThePageShownAtOkIsTheProtocol) {
    h->SProtocol = AFT_PROTO_KERMIT;
    int opened = -1;
    EXPECT_EQ(RunDialog(true, h,
                  [&](HWND d) {
                      opened = h->SProtocol;
                      ShowPage(d, AFT_PROTO_YMODEM);
                      Press(d, IDOK);
                  }),
              1);
    EXPECT_EQ(opened, AFT_PROTO_KERMIT);
    EXPECT_EQ(h->SProtocol, AFT_PROTO_YMODEM);

    // Cancel keeps the protocol of the last page shown.
    EXPECT_EQ(RunDialog(false, h, [&](HWND d) { ShowPage(d, AFT_PROTO_XMODEM); }), 0);
    EXPECT_EQ(h->RProtocol, AFT_PROTO_XMODEM);

    // A protocol outside the pages opens the Zmodem page.
    h->SProtocol = 42;
    EXPECT_EQ(RunDialog(true, h, [&](HWND d) { Press(d, IDOK); }), 1);
    EXPECT_EQ(h->SProtocol, AFT_PROTO_ZMODEM);
}

// Each row types one path into one page and presses OK. When the check fails, the dialog stays
// open after OK, and the Cancel that PlayUser posts ends it with 0; that is how the result tells
// the two outcomes apart.
TEST_F(AftDialogs, PathChecks) {
    mkdir((dir + "/folder").c_str(), 0755);
    const struct {
        bool send;
        int protocol;
        std::string path;
        bool passes;
        std::string message;
    } cases[] = {
        {true, AFT_PROTO_ZMODEM, dir + "/missing.bin", false, "Cannot open file " + dir + "/missing.bin"},
        {true, AFT_PROTO_ZMODEM, dir + "/missing*.bin", true, ""},
        {true, AFT_PROTO_KERMIT, file, true, ""},
        {false, AFT_PROTO_XMODEM, dir + "/folder/new.bin", true, ""},
        {false, AFT_PROTO_ASCII, dir + "/folder/capture.txt", true, ""},
        {false, AFT_PROTO_ASCII, dir + "/nofolder/capture.txt", false, "Invalid path " + dir + "/nofolder."},
        {false, AFT_PROTO_KERMIT, dir + "/nofolder", false, "Invalid path " + dir + "/nofolder."},
        {false, AFT_PROTO_ZMODEM, dir + "/folder", true, ""},
        // Short names pass only when they name a folder.
        {false, AFT_PROTO_YMODEM, "abc", false, "Invalid path abc."},
        {false, AFT_PROTO_YMODEM, "", true, ""},
        {false, AFT_PROTO_YMODEM, "/", true, ""},
        {false, AFT_PROTO_YMODEM, file, false, "Invalid path " + file + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::user::ClearRecordedMessageBoxes();
        // The page has to belong to the same protocol that is set on the handle below, since that
        // protocol decides which page the dialog opens.
        int templateId = (c.send ? kSendPages : kReceivePages)[c.protocol];
        (c.send ? h->SProtocol : h->RProtocol) = c.protocol;
        int result = RunDialog(c.send, h, [&](HWND d) {
            SetWindowTextA(Item(d, 504, templateId), c.path.c_str());
            Press(d, IDOK);
        });
        EXPECT_EQ(result, c.passes ? 1 : 0) << "a failed check keeps the dialog open";
        const char* stored = c.send ? h->Blocks[c.protocol]->SFile : h->Blocks[c.protocol]->RFile;
        EXPECT_EQ(stored, c.path) << "the checked page's path goes to the handle, passed or not";
        auto boxes = platform::user::RecordedMessageBoxes();
        if (c.passes) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // A fatal check, because the lines after it index the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, c.send ? "Send File" : "Receive File");
            // The type word also carries the button bits, so the mask leaves just the icon for the
            // comparison.
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        }
    }
}

// Runs each direction once: the script first samples what the pages show, then edits controls and
// presses OK, and the handle is checked afterwards. The sampled flags start out opposite to the
// values expected, so a script that never ran would fail the test.
TEST_F(AftDialogs, PagesShowAndStoreTheirFields) {
    h->Kermit.DisableRLE = 1;
    h->Kermit.IsTextMode = 0;
    h->Zmodem.OverwriteMethod = 3;
    h->Ascii.LineDelay = 250;
    h->Xmodem.AdditiveChecksum = 1;
    h->Zmodem.UseFullPathName = 1;
    bool rleSend = true, rleReceive = true, additive = false, crc = true, folderEnabled = false;
    LRESULT overwrite = -1;
    EXPECT_EQ(RunDialog(true, h,
                  [&](HWND d) {
                      rleSend = Checked(d, 362, 751);
                      additive = Checked(d, 400, 752);
                      crc = Checked(d, 401, 752);
                      overwrite = SendMessageA(Item(d, 421, 755), CB_GETCURSEL, 0, 0);
                      // Pages other than the current one are stored too.
                      SendMessageA(Item(d, 421, 755), CB_SETCURSEL, 5, 0);
                      SendMessageA(Item(d, 443, 766), BM_SETCHECK, BST_CHECKED, 0);
                      SetWindowTextA(Item(d, 353, 750), "1200");
                      SetWindowTextA(Item(d, 356, 750), "a macro");
                      Press(d, IDOK);
                  }),
              1);
    // The box shows the opposite of the field: DisableRLE set to 1 leaves it unchecked. Storing
    // turns it round again, so the field still holds 1 after OK.
    EXPECT_FALSE(rleSend);
    EXPECT_TRUE(additive);
    EXPECT_FALSE(crc);
    EXPECT_EQ(overwrite, 3);
    // The list position is stored as the method number, so selecting entry 5 gives 5.
    EXPECT_EQ(h->Zmodem.OverwriteMethod, 5);
    EXPECT_EQ(h->Bplus.SendFileInfo, 1);
    EXPECT_EQ(h->Ascii.LineDelay, 1200);
    EXPECT_STREQ(h->Ascii.SMacro, "a macro");
    EXPECT_EQ(h->Kermit.DisableRLE, 1);

    EXPECT_EQ(RunDialog(false, h,
                  [&](HWND d) {
                      rleReceive = Checked(d, 362, 759);
                      // The sender's folders only go below the receive folder:
                      // the folder stays editable with full path names on.
                      folderEnabled = IsWindowEnabled(Item(d, 504, 763));
                      SendMessageA(Item(d, 420, 763), BM_SETCHECK, BST_UNCHECKED, 0);
                      Press(d, IDOK);
                  }),
              1);
    EXPECT_FALSE(rleReceive);
    EXPECT_TRUE(folderEnabled);
    EXPECT_EQ(h->Zmodem.UseFullPathName, 0);
}

// Text mode and the prefix box change as soon as the file type is picked, without OK. The script
// presses no button, so the dialog ends through Cancel and the handle still keeps text mode.
TEST_F(AftDialogs, KermitFileTypeSetsTextModeAtOnce) {
    h->Kermit.IsTextMode = 0;
    h->Kermit.BinaryPrefix = 1;
    bool sevenBit = true;
    RunDialog(true, h, [&](HWND d) {
        ShowPage(d, AFT_PROTO_KERMIT);
        HWND list = Item(d, 361, 751);
        SendMessageA(list, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL does not raise CBN_SELCHANGE by itself, so the notification a real user's
        // choice would cause is sent by hand.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(TV_TabGetID(d, 361, MAKEINTRESOURCE(751)), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        sevenBit = Checked(d, 364, 751);
    });
    EXPECT_EQ(h->Kermit.IsTextMode, 1) << "kept after Cancel";
    EXPECT_FALSE(sevenBit);
}

// Runs the dialogs without a key map and then with one. The first run leaves both flags false, so
// the second must set them to true for the last two checks to hold.
TEST_F(AftDialogs, MacrosNeedTheHostsKeyMap) {
    bool edit = true, build = true;
    RunDialog(true, h, [&](HWND d) {
        edit = IsWindowEnabled(Item(d, 425, 755));
        build = IsWindowEnabled(Item(d, 426, 755));
    });
    EXPECT_FALSE(edit);
    EXPECT_FALSE(build);
    char map[512] = {};
    h->HostKeyMap = map;
    RunDialog(false, h, [&](HWND d) {
        edit = IsWindowEnabled(Item(d, 356, 758));
        build = IsWindowEnabled(Item(d, 357, 758));
    });
    // The handle points at the local array, so the pointer is taken back before the array goes out
    // of scope and TearDown destroys the handle.
    h->HostKeyMap = nullptr;
    EXPECT_TRUE(edit);
    EXPECT_TRUE(build);
}

TEST_F(AftDialogs, HelpOpensTheTransferContexts) {
    // Help requests pile up over the tests of a run, so the two made here are found by their
    // offset from the count taken now.
    size_t before = platform::user::RecordedHelpRequests().size();
    RunDialog(true, h, [&](HWND d) { Press(d, 501); });
    RunDialog(false, h, [&](HWND d) { Press(d, 501); });
    auto requests = platform::user::RecordedHelpRequests();
    ASSERT_EQ(requests.size(), before + 2);
    for (int i = 0; i < 2; ++i) {
        const auto& r = requests[before + i];
        // Compares the last 10 characters, the length of "telnet.hlp", so a folder in front of the
        // name does not matter. A shorter name would make the start position wrap round and substr
        // throw.
        EXPECT_EQ(r.file.substr(r.file.size() - 10), "telnet.hlp");
        EXPECT_EQ(r.command, static_cast<UINT>(HELP_CONTEXT));
        // The send dialog, first in the loop, asks for context 17 and the receive dialog for 18.
        EXPECT_EQ(r.data, i == 0 ? 17u : 18u);
    }
}

TEST_F(AftDialogs, TheSendDialogDrawsItsPages) {
    for (int protocol : {AFT_PROTO_ZMODEM, AFT_PROTO_KERMIT}) {
        h->SProtocol = protocol;
        platform::gdi::Pixels shot;
        RunDialog(true, h, [&](HWND d) {
            // Forces the pending paint to happen now, so the pixels taken next show the drawn
            // page.
            UpdateWindow(d);
            platform::gdi::WindowPixels(d, shot);
        });
        // Stops before the picture is written if the capture came back empty or far too small.
        ASSERT_GT(shot.width, 300);
        EXPECT_TRUE(platform::gdi::WritePng(shot, tvtest::SandboxDir() + "/send" + std::to_string(protocol) + ".png"));
    }
}

// With no handle the result is -1, which a caller can tell from the 0 of a cancelled dialog.
TEST(AftDialogsNull, NullHandle) {
    EXPECT_EQ(AFT_SendDlg(nullptr, nullptr), -1);
    EXPECT_EQ(AFT_ReceiveDlg(nullptr, nullptr), -1);
}

}  // namespace
