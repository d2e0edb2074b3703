// The insert dialogs: the action list, the checks of OK, the macro kind
// with the keyboard library's builder, and the popup's name.
#include "menucustdlg_fixture.h"

#include "insertdlg.h"

#include <tvkeymap.h>

namespace uikittest {
namespace {

// Returns the texts in list order. CB_GETLBTEXT is not told the size of the buffer, so an entry
// has to fit into 300 bytes with its end.
std::vector<std::string> ComboItems(HWND h, int id) {
    std::vector<std::string> out;
    int n = static_cast<int>(::SendDlgItemMessageA(h, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char sz[300] = {};
        ::SendDlgItemMessageA(h, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
        out.push_back(sz);
    }
    return out;
}
// An id without a control reads as disabled, since IsWindowEnabled gives FALSE for a null window.
bool Enabled(HWND h, int id) { return ::IsWindowEnabled(::GetDlgItem(h, id)) != FALSE; }
// Sends the dialog the message a clicked button would send. It works for a disabled button too,
// which lets a test check that the dialog itself ignores such a click.
void Click(HWND h, int id) {
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(h, id)));
}

class InsertDlgTest : public UikitTest {
protected:
    KMMAP map{};

    void SetUp() override {
        UikitTest::SetUp();
        // Needs the windows and the engine from the base SetUp, so it comes second.
        Bind(FALSE);
    }
    // An empty string when no box has been shown yet, so a comparison fails cleanly instead of
    // reading from an empty list.
    std::string LastBox() {
        auto boxes = drive.MessageBoxes();
        return boxes.empty() ? "" : boxes.back().text;
    }
    size_t Boxes() { return drive.MessageBoxes().size(); }
    // Runs a dialog, acting in it once it is there.
    INT_PTR RunIn(CDialog& dlg, const std::function<void(HWND)>& fn) {
        // Queued before DoModal, which returns when the dialog ends. The function must therefore
        // close the dialog itself. It is copied into the callback, while dlg can be a reference
        // because it lives until DoModal is back.
        drive.Later(20, [&dlg, fn] {
            if (dlg.m_hWnd != nullptr) fn(dlg.m_hWnd);
        });
        return dlg.DoModal();
    }
};

TEST_F(InsertDlgTest, ActionsListEachCommandOnceInMenuOrder) {
    // 101 a second time in &Edit, the links placeholder in &Help, 202 gone
    // from the current copy (the first menu still has it).
    int atEdit[] = {1, 0};
    // The path {1, 0} is the first place in the second menu, &Edit. Command 101 is already in
    // &File, so this second text must not show up in the list.
    engine->AddMenuItem(101, "Open &again", atEdit, 2, FALSE, FALSE);
    ::InsertMenuA(::GetSubMenu(engine->m_menuCurrent.m_hMenu, 2), 0, MF_BYPOSITION | MF_STRING,
                  CUSTMENU_LINKS_PLACEHOLDER, "99_Zephlo!");
    // Deleted from the current copy alone, so the list has to find 202 in the first menu and puts
    // it behind the rest.
    engine->DeleteMenuItem(engine->FindPathByID(202, &engine->m_menuCurrent), FALSE);

    CInsertItemDlg dlg(&frame);
    std::vector<std::string> items;
    EXPECT_EQ(RunIn(dlg,
                    [&](HWND h) {
                        items = ComboItems(h, 1082);
                        // Menu-action mode at first: the macro side is off.
                        EXPECT_EQ(::IsDlgButtonChecked(h, 1080), BST_CHECKED);
                        EXPECT_TRUE(Enabled(h, 1082));
                        for (int id : {1043, 1046, 1048, 1054, 1084}) EXPECT_FALSE(Enabled(h, id)) << id;
                        // Without a query record the macro kind cannot be chosen.
                        EXPECT_FALSE(Enabled(h, 1079));
                        // The click is sent in spite of the disabled button; the macro controls
                        // must stay off.
                        Click(h, 1079);
                        EXPECT_FALSE(Enabled(h, 1043));

                        // OK with nothing chosen: a message, the dialog stays.
                        Click(h, IDOK);
                        EXPECT_EQ(LastBox(), "Action selection is invalid!");
                        EXPECT_TRUE(::IsWindow(h));
                        ::SendDlgItemMessageA(h, 1082, CB_SETCURSEL, 4, 0);
                        // CB_SETCURSEL sends no notification, so OK has to read the selection from
                        // the list itself.
                        Click(h, IDOK);
                    }),
              IDOK);
    // "&Paste" is last because it comes from the first menu. The separator, the links placeholder
    // and "Open &again" are absent.
    EXPECT_EQ(items, (std::vector<std::string>{"&Open...", "Save &As...\tCtrl+S", "&Copy", "&About...", "&Paste"}));
    // The ids run parallel to the texts: the chosen index 4 is "&Paste" and command 202.
    EXPECT_EQ(dlg.m_commandIds, (std::vector<UINT>{101, 102, 201, 301, 202}));
    EXPECT_EQ(dlg.m_nKind, 1);
    EXPECT_EQ(dlg.m_nAction, 4);
    EXPECT_EQ(std::string(dlg.m_strAction), "&Paste");
}

TEST_F(InsertDlgTest, MacroKindNeedsNameAndTextAndTakesTheBuildersAnswer) {
    // Handing the engine a query record is what makes the macro kind available.
    engine->SetMacroQry(reinterpret_cast<QRYMAP_PRM*>(&map), 8, 123);
    CInsertItemDlg dlg(&frame);
    bool built = false;
    EXPECT_EQ(RunIn(dlg,
                    [&](HWND h) {
                        EXPECT_TRUE(Enabled(h, 1079));
                        Click(h, 1079);
                        EXPECT_FALSE(Enabled(h, 1082));
                        // The two sides swap: the action list goes off and the five macro controls
                        // come on.
                        for (int id : {1043, 1046, 1048, 1054, 1084}) EXPECT_TRUE(Enabled(h, id)) << id;
                        size_t before = Boxes();
                        Click(h, IDOK);
                        EXPECT_EQ(LastBox(), "Both menu item name and\nmacro string must be valid!");
                        ::SetDlgItemTextA(h, 1043, "&Greet");
                        Click(h, IDOK);
                        // Two refusals, one with both fields empty and one with the name alone,
                        // give one box each.
                        EXPECT_EQ(Boxes(), before + 2);
                        EXPECT_TRUE(::IsWindow(h));
                        // A name the profile could not read back is refused.
                        ::SetDlgItemTextA(h, 1043, " Greet");
                        ::SetDlgItemTextA(h, 1046, "x");
                        Click(h, IDOK);
                        EXPECT_EQ(LastBox(),
                                  "A menu item name may not begin with a blank or hold a quote followed by a blank.");
                        ::SetDlgItemTextA(h, 1043, "&Greet");

                        // Build: the builder's dialog gets the title and the
                        // macro so far, and its answer shows in the edit.
                        drive.Later(20, [&] {
                            // The builder is a modal dialog that runs inside the click on 1054, so
                            // this callback must be queued before that click. It finds the builder
                            // by its title; if there is none, built stays false and the test fails
                            // at the end.
                            HWND hb = ::FindWindowA(nullptr, "Build Macro");
                            built = hb != nullptr;
                            if (hb == nullptr) return;
                            char sz[300] = {};
                            ::GetDlgItemTextA(hb, 101, sz, sizeof sz);
                            EXPECT_STREQ(sz, "Menu item macro string");
                            ::SetDlgItemTextA(hb, 102, "hello<CR>");
                            ::PostMessageA(hb, WM_COMMAND, IDOK, 0);
                        });
                        Click(h, 1054);
                        char sz[300] = {};
                        ::GetDlgItemTextA(h, 1046, sz, sizeof sz);
                        EXPECT_STREQ(sz, "hello<CR>");
                        // Now name and macro are both valid and OK closes the dialog, which ends
                        // RunIn.
                        Click(h, IDOK);
                    }),
              IDOK);
    EXPECT_TRUE(built);
    EXPECT_EQ(map.request, 98);
    // The record keeps no pointer into the dialog's buffers.
    EXPECT_EQ(map.macro, nullptr);
    EXPECT_EQ(map.nameBuffer, nullptr);
    // Kind 0 is the macro and kind 1, in the test above, the menu action.
    EXPECT_EQ(dlg.m_nKind, 0);
    EXPECT_EQ(std::string(dlg.m_strItemName), "&Greet");
    EXPECT_EQ(std::string(dlg.m_strMacro), "hello<CR>");
    // The engine was given a pointer to the fixture's record, so it is taken back before the
    // record goes.
    engine->SetMacroQry(nullptr, 0, 0);
}

TEST_F(InsertDlgTest, PopupNameMustBeStorable) {
    CInsertPopupDlg dlg("New popup", &frame);
    EXPECT_EQ(RunIn(dlg,
                    [&](HWND h) {
                        char sz[100] = {};
                        ::GetDlgItemTextA(h, 1094, sz, sizeof sz);
                        // The name passed to the constructor is offered in the edit field.
                        EXPECT_STREQ(sz, "New popup");
                        ::SendDlgItemMessageA(h, 1082, CB_SETCURSEL, 0, 0);
                        ::SetDlgItemTextA(h, 1094, "");
                        Click(h, IDOK);
                        // The empty name and then one with a quote and a blank are refused with
                        // different messages, and the dialog stays open both times.
                        EXPECT_EQ(LastBox(), "You must enter a menu item name");
                        ::SetDlgItemTextA(h, 1094, "a\" b");
                        Click(h, IDOK);
                        EXPECT_EQ(LastBox(),
                                  "A menu item name may not begin with a blank or hold a quote followed by a blank.");
                        EXPECT_TRUE(::IsWindow(h));
                        ::SetDlgItemTextA(h, 1094, "&Tools");
                        Click(h, IDOK);
                    }),
              IDOK);
    EXPECT_EQ(std::string(dlg.m_strPopupName), "&Tools");
    // m_nAction is an index, not a command: selection 0 leads to 101 through m_commandIds.
    EXPECT_EQ(dlg.m_commandIds.at(static_cast<size_t>(dlg.m_nAction)), 101u);

    CInsertPopupDlg cancelled("New popup2", &frame);
    // IDCANCEL is posted, so the callback has returned before the dialog starts to close.
    EXPECT_EQ(RunIn(cancelled, [](HWND h) { ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0); }), IDCANCEL);
}

}  // namespace
}  // namespace uikittest
