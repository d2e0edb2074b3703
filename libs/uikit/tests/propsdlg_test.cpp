// The property dialogs: which fields may be edited, their limits, the
// heading, the "$" refusal, and the button image through Change Icon.
#include "uikit_fixture.h"

#include "propsdlg.h"

namespace uikittest {
namespace {

// Opens the two property dialogs modally and checks them from inside through a callback that RunIn
// queues before DoModal. The callback reads and sets controls by id and must end by closing the
// dialog, since the test waits in DoModal until then. What the user would get back is checked on
// the dialog object's members after it has closed. The Change Icon dialog is handled the same way,
// one modal level deeper.
bool Enabled(HWND h, int id) { return ::IsWindowEnabled(::GetDlgItem(h, id)) != FALSE; }
std::string Text(HWND h, int id) {
    char sz[300] = {};
    ::GetDlgItemTextA(h, id, sz, sizeof sz);
    return sz;
}
int Limit(HWND h, int id) { return static_cast<int>(::SendDlgItemMessageA(h, id, EM_GETLIMITTEXT, 0, 0)); }
void Click(HWND h, int id) {
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(h, id)));
}

class PropsTest : public UikitTest {
protected:
    void SetUp() override {
        UikitTest::SetUp();
        Bind(FALSE);
    }
    // The function is copied into the queued callback but the dialog is held by reference, so dlg
    // must live until DoModal returns, as it does here. If the window was never created, fn is
    // skipped.
    INT_PTR RunIn(CDialog& dlg, const std::function<void(HWND)>& fn) {
        drive.Later(20, [&dlg, fn] {
            if (dlg.m_hWnd != nullptr) fn(dlg.m_hWnd);
        });
        return dlg.DoModal();
    }
    // Answers the Change Icon dialog that a click on 1055 opens.
    void ChangeIcon(HWND hProps, UINT nFirst, UINT nEnd) {
        // The answer is queued before the click, because the click does not return while Change
        // Icon is open.
        drive.Later(20, [nFirst, nEnd] {
            HWND h = ::FindWindowA(nullptr, "Change Icon");
            if (h == nullptr) return;
            // Zero means that nothing is pressed before the dialog is ended with nEnd.
            if (nFirst) Click(h, static_cast<int>(nFirst));
            ::PostMessageA(h, WM_COMMAND, nEnd, 0);
        });
        // Change Icon has closed when this returns, so callers can compare the preview on their
        // next line.
        Click(hProps, 1055);
    }
};

TEST_F(PropsTest, EditPropertiesEnablesWhatMayChange) {
    struct Case {
        BOOL button, caption;
    };
    // The two flags are varied separately, to show that the caption fields follow one flag and the
    // four button fields the other.
    for (Case c : {Case{FALSE, TRUE}, Case{FALSE, FALSE}, Case{TRUE, TRUE}}) {
        CEditPropsDlg dlg(&frame);
        dlg.m_bButtonEditable = c.button;
        dlg.m_bCaptionEditable = c.caption;
        dlg.m_strCaption = "&Open...";
        dlg.m_nCommandId = 200;
        RunIn(dlg, [&](HWND h) {
            EXPECT_EQ(Enabled(h, 1025), c.caption != FALSE);
            EXPECT_EQ(Enabled(h, 1048), c.caption != FALSE);
            for (int id : {1000, 1049, 1037, 1038}) EXPECT_EQ(Enabled(h, id), c.button != FALSE) << id;
            EXPECT_TRUE(Enabled(h, IDOK));
            EXPECT_EQ(Limit(h, 1025), 30);
            EXPECT_EQ(Limit(h, 1037), 10);
            EXPECT_EQ(Limit(h, 1038), 20);
            // The heading: the command's string through the application.
            EXPECT_EQ(Text(h, 1063), "Tip of 200");
            EXPECT_EQ(Text(h, 1025), "&Open...");
            ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        });
        // Cancel hands the caption back as it was set.
        EXPECT_EQ(std::string(dlg.m_strCaption), "&Open...");
    }
}

TEST_F(PropsTest, EditPropertiesReturnsTheTextsAndRefusesADollar) {
    CEditPropsDlg dlg(&frame);
    // The heading comes from the command id, as "Tip of 200" does for 200 in the test above.
    dlg.m_nCommandId = 4242;  // no string: an empty heading
    EXPECT_EQ(RunIn(dlg,
                    [&](HWND h) {
                        EXPECT_EQ(Text(h, 1063), "");
                        ::SetDlgItemTextA(h, 1025, "&Load...");
                        ::SetDlgItemTextA(h, 1037, "Lo$d");
                        ::SetDlgItemTextA(h, 1038, "Load a file");
                        Click(h, IDOK);
                        // The "$" in the label made OK refuse, so the dialog must still be open
                        // with the texts entered so far; the label is then corrected and OK
                        // pressed again.
                        EXPECT_TRUE(::IsWindow(h));
                        auto boxes = drive.MessageBoxes();
                        // Checked first, because back() on an empty list is undefined.
                        ASSERT_FALSE(boxes.empty());
                        EXPECT_EQ(boxes.back().text, "A label or tool tip may not hold a \"$\".");
                        ::SetDlgItemTextA(h, 1037, "Load");
                        Click(h, IDOK);
                    }),
              IDOK);
    EXPECT_EQ(std::string(dlg.m_strCaption), "&Load...");
    EXPECT_EQ(std::string(dlg.m_strLabel), "Load");
    // The tip was entered before the refused OK and not touched again, so the refusal did not lose
    // it.
    EXPECT_EQ(std::string(dlg.m_strTip), "Load a file");
}

TEST_F(PropsTest, ButtonImageFollowsChangeIcon) {
    const std::string file = std::string(TV_UIKIT_TEST_DATA) + "/red.bmp";
    // A button with a file: the preview is the file's image.
    {
        CButtonPropsDlg dlg("Red", "Red tip", &frame);
        dlg.m_nCommandId = 201;
        dlg.m_strImageFile = file.c_str();
        EXPECT_EQ(RunIn(dlg,
                        [&](HWND h) {
                            EXPECT_EQ(Text(h, 1000), "Red");
                            EXPECT_EQ(Text(h, 1001), "Red tip");
                            EXPECT_EQ(Text(h, 1063), "Tip of 201");
                            EXPECT_EQ(Limit(h, 1000), 10);
                            EXPECT_EQ(Limit(h, 1001), 20);
                            EXPECT_NE(dlg.m_hPreview, nullptr);
                            // m_hResImage is the bitmap resource; a different handle in m_hPreview
                            // shows that the file's image is in use.
                            EXPECT_NE(dlg.m_hPreview, dlg.m_hResImage);
                            // Cancel in Change Icon changes nothing.
                            HBITMAP before = dlg.m_hPreview;
                            ChangeIcon(h, 0, IDCANCEL);
                            EXPECT_EQ(dlg.m_hPreview, before);
                            EXPECT_EQ(std::string(dlg.m_strImageFile), file);
                            // "&Default", OK: back to the bitmap resource.
                            ChangeIcon(h, 1054, IDOK);
                            // After "&Default" the preview is the same handle as the resource
                            // image, not a copy of it.
                            EXPECT_EQ(dlg.m_hPreview, dlg.m_hResImage);
                            Click(h, IDOK);
                        }),
                  IDOK);
        // The file name is empty and the flag set, so a caller can tell a chosen default from a
        // button that never had a file.
        EXPECT_TRUE(dlg.m_strImageFile.IsEmpty());
        EXPECT_TRUE(dlg.m_bUseDefaultImage);
        // The preview handle is cleared when the dialog closes and must not be used afterwards.
        EXPECT_EQ(dlg.m_hPreview, nullptr);
    }
    // No file: the preview is the bitmap resource.
    CButtonPropsDlg dlg("B", "T", &frame);
    EXPECT_EQ(RunIn(dlg,
                    [&](HWND h) {
                        EXPECT_NE(dlg.m_hResImage, nullptr);
                        EXPECT_EQ(dlg.m_hPreview, dlg.m_hResImage);
                        ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                    }),
              IDCANCEL);
    // The resource image was shown here as well, but nobody chose it in Change Icon, so the flag
    // stays FALSE.
    EXPECT_FALSE(dlg.m_bUseDefaultImage);
}

}  // namespace
}  // namespace uikittest
