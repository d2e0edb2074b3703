// The dock tool bar: buttons inserted one by one with their own images,
// labels and tips, and the storages that follow the command buttons.
#include "toolbar_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include <uikit/bmpfile.h>

using namespace uikittest;

TEST_F(ToolBarTest, CommandWithoutImageIsRefused) {
    Add(200, 1);
    // Image 0 without a file name is refused in both forms of insertion, the one with text ids and
    // the one with ready texts.
    EXPECT_EQ(Add(201, 0), 0);
    EXPECT_EQ(bar.InsertButton(201, 0, CString("L"), CString("T"), App(), TBSTATE_ENABLED, nullptr, 0), 0);
    EXPECT_EQ(bar.GetCount(), 1);
    // A refused button must leave nothing behind. The infos, labels and tips are parallel lists,
    // and one stray entry would give later buttons the wrong texts.
    EXPECT_EQ(bar.m_buttonInfos.size(), 1u);
    EXPECT_EQ(bar.m_labels.GetSize(), 1);
    EXPECT_EQ(bar.m_tips.GetSize(), 1);
    EXPECT_EQ(bar.m_buttonInfos[0]->m_nBitmapID, 1u);
}

TEST_F(ToolBarTest, UnreadableFileGivesAButtonWithoutImage) {
    // A file name is enough for the button to be accepted, even with image 0. The file cannot be
    // read, so the button has no image (-1), but the path is kept and can be asked for.
    EXPECT_EQ(bar.InsertButton(201, 0, 0u, 0u, App(), TBSTATE_ENABLED, "C:\\TVTEST\\MISSING.BMP", -1), 1);
    ASSERT_EQ(bar.GetCount(), 1);
    EXPECT_EQ(Button(0).iBitmap, -1);
    CString strFile;
    EXPECT_TRUE(bar.GetButtonInfo(201, strFile));
    EXPECT_STREQ(strFile, "C:\\TVTEST\\MISSING.BMP");
}

TEST_F(ToolBarTest, StoragesSkipSeparators) {
    Sep();
    ASSERT_EQ(bar.InsertButton(200, 1, 9001u, 9002u, App(), TBSTATE_ENABLED, nullptr, -1), 1);
    Sep();
    ASSERT_EQ(Add(201, 2), 1);  // tip id 0: the command's own string; label id 0: none
    EXPECT_EQ(Layout(), "| 200 | 201");
    // The lists hold one entry per command button and skip separators: 201 is at bar index 3 but
    // second here. Its missing label is kept as an empty entry so that the lists stay in step.
    EXPECT_EQ(Labels(), "Label A;;");
    EXPECT_EQ(Tips(), "Tip A;Tip of 201;");
    CString strLabel, strTip, strFile;
    UINT nBitmap = 0;
    HINSTANCE hModule = nullptr;
    ASSERT_TRUE(bar.GetButtonInfo(201, strLabel, strTip, nBitmap, hModule, strFile));
    EXPECT_STREQ(strTip, "Tip of 201");
    EXPECT_EQ(nBitmap, 2u);
    EXPECT_EQ(hModule, App());
    UINT nLabelID = 1, nTipID = 1;
    ASSERT_TRUE(bar.GetButtonInfo(200, nLabelID, nTipID, nBitmap, hModule, strFile));
    EXPECT_EQ(nLabelID, 9001u);
    EXPECT_EQ(nTipID, 9002u);
    EXPECT_FALSE(bar.GetButtonInfo(999, strFile));
    // Id 0 does not count as an existing button although two separators are on the bar, yet
    // Remove(0) below does take away the first separator.
    EXPECT_FALSE(bar.ButtonExist(0));
    EXPECT_TRUE(bar.ButtonExist(201));

    EXPECT_EQ(bar.Remove(999), 0);
    EXPECT_EQ(Layout(), "| 200 | 201");
    EXPECT_NE(bar.Remove(0), 0);
    EXPECT_EQ(Layout(), "200 | 201");
    EXPECT_NE(bar.Remove(200), 0);
    // Removing 200 takes its tip along, so 201 moves up to the first entry.
    EXPECT_EQ(Tips(), "Tip of 201;");
}

TEST_F(ToolBarTest, RebuiltButtonsKeepTheirPlaceAndState) {
    Add(200, 1);
    // Checked as well as enabled, to see that rebuilding the button with SetButtonInfo carries its
    // state over instead of starting from plain enabled.
    Add(201, 2, -1, TBSTATE_ENABLED | TBSTATE_CHECKED);
    Add(202, 3);
    bar.SetButtonInfo(201, 3, CString("New"), CString("New tip"), nullptr, nullptr);
    EXPECT_EQ(Layout(), "200 201 202");
    EXPECT_EQ(bar.SendMessage(TB_GETSTATE, 201), TBSTATE_ENABLED | TBSTATE_CHECKED);
    EXPECT_EQ(Tips(), "Tip of 200;New tip;Tip of 202;");
    // This shorter form changes the image and leaves the texts alone; 202 goes from image 3 to 1
    // at the same place.
    bar.SetButtonInfo(202, 1, App());
    EXPECT_EQ(Layout(), "200 201 202");
    EXPECT_EQ(bar.m_buttonInfos[2]->m_nBitmapID, 1u);
    // Replace puts 203 where 200 was, at index 0, instead of appending it. When the old command is
    // not on the bar it returns 0.
    EXPECT_NE(bar.Replace(200, 203, 2, 0, 0, App(), TBSTATE_ENABLED, nullptr), 0);
    EXPECT_EQ(Layout(), "203 201 202");
    EXPECT_EQ(bar.Replace(999, 203, 2, 0, 0, App(), TBSTATE_ENABLED, nullptr), 0);
}

TEST_F(ToolBarTest, TipsReactBelowTheButton) {
    Sep();
    Add(200, 1);
    Add(201, 2);
    for (UINT id : {200u, 201u}) {
        TOOLINFO ti{};
        ASSERT_TRUE(bar.m_toolTip.GetToolInfo(ti, &bar, id)) << id;
        CRect rc;
        // The tip is registered under the command id but the rectangle is asked for by position,
        // hence the conversion. With the separator in front, 200 is at index 1.
        bar.SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(bar.SendMessage(TB_COMMANDTOINDEX, id)),
                        reinterpret_cast<LPARAM>(&rc));
        // The tip area has the button's size but lies five pixels lower: a button from y 2 to 24
        // has its tip area from 7 to 29.
        EXPECT_EQ(CRect(ti.rect), CRect(rc.left, rc.top + 5, rc.right, rc.bottom + 5)) << id;
    }
}

TEST_F(ToolBarTest, ImagesFromFilesOfEveryDepth) {
    for (const char* name : {"red.bmp", "yellow4.bmp"}) {
        std::string path = std::string(TV_UIKIT_TEST_DATA) + "/" + name;
        HDC hDC = ::GetDC(bar.m_hWnd);
        // The prefix Z: makes a drive path of the host's path. The bitmap that comes back belongs
        // to the caller, which deletes it after measuring.
        HBITMAP h = bar.ReadBMPFile(hDC, ("Z:" + path).c_str());
        ::ReleaseDC(bar.m_hWnd, hDC);
        ASSERT_NE(h, nullptr) << name;
        BITMAP bm{};
        ::GetObjectA(h, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 16);
        EXPECT_EQ(bm.bmHeight, 15);
        ::DeleteObject(h);
    }
}

TEST_F(ToolBarTest, LabelsAreCutAtEightyPixels) {
    // A writable copy is needed because AdjustButtonText shortens the text in place.
    char text[64];
    std::snprintf(text, sizeof text, "%s", "WWWWWWWWWWWWWWWWWWWWWWWW");
    bar.AdjustButtonText(text);
    size_t n = std::strlen(text);
    ASSERT_GT(n, 0u);
    // Fewer than 24 characters left proves that the text really was cut; otherwise the width
    // checks below would measure past the string's end.
    ASSERT_LT(n, 24u);
    HDC hDC = ::GetDC(bar.m_hWnd);
    ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE cut{}, more{};
    ::GetTextExtentPoint32A(hDC, "WWWWWWWWWWWWWWWWWWWWWWWW", static_cast<int>(n), &cut);
    ::GetTextExtentPoint32A(hDC, "WWWWWWWWWWWWWWWWWWWWWWWW", static_cast<int>(n + 1), &more);
    ::ReleaseDC(bar.m_hWnd, hDC);
    // The cut must be the longest part that fits: n characters stay within 80 pixels and one more
    // would exceed them. With letters 11 pixels wide, 7 remain (77) because 8 need 88.
    EXPECT_LE(cut.cx, 80);
    EXPECT_GT(more.cx, 80);
}

TEST(ToolBarDoubleByte, LabelCutKeepsCharactersWhole) {
    ::setenv("TARVIC_SYSTEM_LOCALE", "0x0411", 1);
    // The locale is set before any window exists. Without code page 932 the bytes below would not
    // pair up and the test would mean nothing.
    ASSERT_EQ(::GetACP(), 932u);
    UikitResetForTest();
    platform::testing::Driver drive;
    CTestFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 400)));
    CTestBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    // "A" and then hiragana: each of them two bytes.
    std::string text = "A";
    // One byte for "A" and forty pairs make 81 bytes, so a correct cut falls on an odd length.
    for (int i = 0; i < 40; ++i) text += "\x82\xa0";
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    bar.AdjustButtonText(buf.data());
    size_t n = std::strlen(buf.data());
    EXPECT_LT(n, text.size());
    // "A" plus k whole characters is 1 + 2k bytes. An even length means that the last character
    // was split in half.
    EXPECT_EQ(n % 2, 1u) << n;
    bar.DestroyWindow();
    frame.DestroyWindow();
    UikitResetForTest();
}

TEST(BmpFile, RefusesWhatBreaksTheSequence) {
    std::string path = std::string(TV_UIKIT_TEST_DATA) + "/red.bmp";
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<BYTE> good(2000);
    good.resize(std::fread(good.data(), 1, good.size(), f));
    std::fclose(f);
    uikit::BmpFileParts parts;
    ASSERT_TRUE(uikit::ParseBmpFile(good.data(), good.size(), parts));
    // 16 pixels of three bytes make a row of 48 bytes, already a multiple of four, so there is no
    // padding: 15 rows give 720 bytes.
    EXPECT_EQ(parts.bits.size(), 16u * 3 * 15);

    // The fields are written with memcpy because offsets such as 2 and 10 are not aligned for a
    // DWORD.
    auto put32 = [](std::vector<BYTE>& d, size_t at, DWORD v) { std::memcpy(&d[at], &v, 4); };
    auto put16 = [](std::vector<BYTE>& d, size_t at, WORD v) { std::memcpy(&d[at], &v, 2); };
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> change;
    };
    // In the offsets, 14 is the size of the file header, so "14 + n" is a field of the info header
    // behind it. "bits cut" also corrects the stored file size, so that the missing bits are the
    // reason for the refusal and not a wrong size.
    const Case cases[] = {
        {"file size beyond the file", [&](auto& d) { put32(d, 2, 100000); }},
        {"offset beyond the file", [&](auto& d) { put32(d, 10, 5000); }},
        {"gap before the bits", [&](auto& d) { put32(d, 10, 58); }},
        {"24 bits with a colour table", [&](auto& d) { put32(d, 14 + 32, 16); }},
        {"8 bits without a table", [&](auto& d) { put16(d, 14 + 14, 8); }},
        {"huge width", [&](auto& d) { put32(d, 14 + 4, 0x7FFFFFFF); }},
        {"taller than the bits", [&](auto& d) { put32(d, 14 + 8, 400); }},
        {"compressed", [&](auto& d) { put32(d, 14 + 16, 1); }},
        {"short file", [&](auto& d) { d.resize(40); }},
        {"bits cut", [&](auto& d) { d.resize(d.size() - 10); put32(d, 2, static_cast<DWORD>(d.size())); }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one change cannot hide behind the one before it.
        std::vector<BYTE> d = good;
        c.change(d);
        EXPECT_FALSE(uikit::ParseBmpFile(d.data(), d.size(), parts)) << c.what;
    }
}
