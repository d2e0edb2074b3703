// The resource compiler writes dialogs, menus and accelerator tables in the
// layouts the system's loaders read: these tests walk the compiled bytes of
// the test program's own script.
#include <platform/kernel.h>

#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <string>

namespace {

// Yields the bytes of a resource of the running program, or an empty span when the type, id and
// language are not found. Reading the empty span through Reader then fails the first Word check
// instead of crashing.
std::span<const unsigned char> Resource(LPCSTR type, WORD id, WORD lang = 0) {
    HRSRC r = FindResourceExA(nullptr, type, MAKEINTRESOURCE(id), lang);
    if (!r) return {};
    return {static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, r))), SizeofResource(nullptr, r)};
}

// Walks a resource from front to back. Reads depend on order, because each one moves the shared
// offset that Align4 and AtEnd work from.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> b) : b_(b) {}
    WORD Word() {
        EXPECT_LE(pos_ + 2, b_.size());
        // EXPECT_LE only records the failure and goes on, so this test keeps the copy inside the
        // data. The 0 it returns also ends the loops in Str and NameOrOrdinal.
        if (pos_ + 2 > b_.size()) return 0;
        WORD w;
        std::memcpy(&w, b_.data() + pos_, 2);
        pos_ += 2;
        return w;
    }
    DWORD Dword() {
        const DWORD lo = Word();
        // The low word comes first: 0x00C0 then 0x80C8 gives 0x80C800C0. The cast widens the high
        // word to unsigned before the shift, which would otherwise overflow a signed int.
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    // Unlike Word, this reports nothing at the end of the data and just gives 0.
    BYTE Byte() { return pos_ < b_.size() ? b_[pos_++] : 0; }
    std::string Str() {  // UTF-16 text, shown as 8-bit
        std::string s;
        while (WORD w = Word()) s += static_cast<char>(w);
        return s;
    }
    // A string, or "#n" for an ordinal.
    std::string NameOrOrdinal() {
        WORD first = Word();
        // 0xFFFF marks an ordinal in the next word. Otherwise the word already read is the first
        // character, or the terminator of an empty string.
        if (first == 0xFFFF) {
            std::string ordinal(1, '#');
            ordinal += std::to_string(Word());
            return ordinal;
        }
        std::string s;
        for (WORD w = first; w; w = Word()) s += static_cast<char>(w);
        return s;
    }
    // Rounds up relative to the start of the resource: 34 becomes 36, and 36 stays. The result can
    // lie past the last byte, which is why AtEnd compares with >=.
    void Align4() { pos_ = (pos_ + 3) & ~std::size_t(3); }
    bool AtEnd() const { return pos_ >= b_.size(); }

private:
    std::span<const unsigned char> b_;
    std::size_t pos_ = 0;
};

}  // namespace

TEST(ResourceLayout, DialogTemplateWithItems) {
    // Dialog 100 exists in two languages. 0x0409 selects the classic template, and the next test
    // reads the extended one under 0x0407.
    Reader r(Resource(RT_DIALOG, 100, 0x0409));
    EXPECT_EQ(r.Dword(), 0x80C800C0u);  // DS_MODALFRAME|WS_POPUP|WS_CAPTION|WS_SYSMENU, DS_SETFONT from FONT
    EXPECT_EQ(r.Dword(), 0u);
    // The item count, which must match the rows of items below.
    EXPECT_EQ(r.Word(), 5);
    EXPECT_EQ(r.Word(), 10);
    EXPECT_EQ(r.Word(), 20);
    EXPECT_EQ(r.Word(), 200);
    EXPECT_EQ(r.Word(), 100);
    EXPECT_EQ(r.NameOrOrdinal(), "");  // no menu
    EXPECT_EQ(r.NameOrOrdinal(), "");  // the dialog class
    EXPECT_EQ(r.Str(), "Sample");
    // Point size and face name are present only because the style has DS_SETFONT.
    EXPECT_EQ(r.Word(), 8);
    EXPECT_EQ(r.Str(), "MS Sans Serif");
    struct Item {
        DWORD style;
        WORD x, y, cx, cy, id;
        const char* cls;
        const char* text;
    };
    const Item items[] = {
        {0x50020000, 7, 7, 40, 8, 0xFFFF, "#130", "&Name:"},
        {0x50810080, 50, 5, 140, 12, 1001, "#129", ""},
        {0x50010003, 7, 25, 80, 10, 1002, "#128", "Option"},
        {0x50010001, 90, 80, 50, 14, 1, "#128", "OK"},
        {0x50000000, 145, 80, 50, 14, 2, "#128", "Cancel"},
    };
    for (const auto& it : items) {
        // Each item starts on a 4-byte boundary. Aligning before the item, not after it, lets the
        // final AtEnd reject padding behind the last one.
        r.Align4();
        EXPECT_EQ(r.Dword(), it.style) << it.text;
        EXPECT_EQ(r.Dword(), 0u) << it.text;
        EXPECT_EQ(r.Word(), it.x);
        EXPECT_EQ(r.Word(), it.y);
        EXPECT_EQ(r.Word(), it.cx);
        EXPECT_EQ(r.Word(), it.cy);
        EXPECT_EQ(r.Word(), it.id) << it.text;
        EXPECT_EQ(r.NameOrOrdinal(), it.cls) << it.text;
        EXPECT_EQ(r.NameOrOrdinal(), it.text);
        EXPECT_EQ(r.Word(), 0) << "creation data of " << it.text;
    }
    EXPECT_TRUE(r.AtEnd());
}

TEST(ResourceLayout, ExtendedDialogTemplate) {
    Reader r(Resource(RT_DIALOG, 100, 0x0407));
    EXPECT_EQ(r.Word(), 1);
    // Version 1 followed by 0xFFFF tells the loader that this is an extended template, where a
    // classic one would have its style.
    EXPECT_EQ(r.Word(), 0xFFFF);
    EXPECT_EQ(r.Dword(), 77u);          // help id
    EXPECT_EQ(r.Dword(), 0x80u);        // WS_EX_TOOLWINDOW
    EXPECT_EQ(r.Dword(), 0x40000040u);  // DS_SETFONT | WS_CHILD
    EXPECT_EQ(r.Word(), 1);
    // Position and size are stepped over without a check.
    for (int i = 0; i < 4; ++i) r.Word();
    EXPECT_EQ(r.NameOrOrdinal(), "#101");  // the menu
    EXPECT_EQ(r.NameOrOrdinal(), "SampleClass");
    EXPECT_EQ(r.Str(), "");
    EXPECT_EQ(r.Word(), 9);
    EXPECT_EQ(r.Word(), 400);
    // Italic flag and character set take one byte each, so together they keep the following text
    // on an even offset.
    EXPECT_EQ(r.Byte(), 0);
    EXPECT_EQ(r.Byte(), 1);
    EXPECT_EQ(r.Str(), "Segoe UI");
    r.Align4();
    EXPECT_EQ(r.Dword(), 0u);           // help id
    EXPECT_EQ(r.Dword(), 0u);           // extended style
    EXPECT_EQ(r.Dword(), 0x50020002u);  // RTEXT: SS_RIGHT | WS_GROUP
    for (WORD v : {1, 2, 3, 4}) EXPECT_EQ(r.Word(), v);
    EXPECT_EQ(r.Dword(), 5u);  // 32-bit id
    EXPECT_EQ(r.NameOrOrdinal(), "#130");
    EXPECT_EQ(r.NameOrOrdinal(), "Rechts");
    EXPECT_EQ(r.Word(), 0);
}

TEST(ResourceLayout, MenuTemplate) {
    Reader r(Resource(RT_MENU, 101));
    EXPECT_EQ(r.Word(), 0);  // version
    EXPECT_EQ(r.Word(), 0);  // header size
    // A popup entry has no id: its text follows the flags directly. Ordinary items have flags, id
    // and text.
    EXPECT_EQ(r.Word(), 0x10);  // MF_POPUP
    EXPECT_EQ(r.Str(), "&File");
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 40001);
    EXPECT_EQ(r.Str(), "&Open...\tCtrl+O");
    EXPECT_EQ(r.Word(), 0);  // separator
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Str(), "");
    // MF_END closes the File popup, so the next entry belongs to the menu bar again.
    EXPECT_EQ(r.Word(), 0x81);  // MF_GRAYED | MF_END
    EXPECT_EQ(r.Word(), 40002);
    EXPECT_EQ(r.Str(), "E&xit");
    EXPECT_EQ(r.Word(), 0x4080);  // MF_HELP | MF_END
    EXPECT_EQ(r.Word(), 40003);
    EXPECT_EQ(r.Str(), "&Help");
    EXPECT_TRUE(r.AtEnd());
}

TEST(ResourceLayout, AcceleratorTable) {
    Reader r(Resource(RT_ACCELERATOR, 102));
    // Each entry is four words: flags, key, command id and padding. Ctrl+X is stored as its
    // control character, 0x58 - 0x40 = 0x18, and 0x80 in the flags ends the table.
    const WORD expected[][4] = {
        {0x09, 'O', 40001, 0},         // VIRTKEY | CONTROL
        {0x00, 0x18, 40002, 0},        // "^X"
        {0x83, 0x70, 40003, 0},        // VIRTKEY | NOINVERT, last entry
    };
    for (const auto& e : expected)
        for (WORD w : e) EXPECT_EQ(r.Word(), w);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ResourceLayout, BitmapIsTheFileWithoutItsFileHeader) {
    const auto bmp = Resource(RT_BITMAP, 400);
    // The 14-byte file header is dropped, which leaves 56 bytes: 40 of info header and 16 of
    // pixels.
    ASSERT_EQ(bmp.size(), 70u - 14u);
    Reader r(bmp);
    EXPECT_EQ(r.Dword(), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(r.Dword(), 2u);
}

TEST(ResourceLayout, IconAndCursorGroupsNameTheirImages) {
    Reader icons(Resource(RT_GROUP_ICON, 401));
    EXPECT_EQ(icons.Word(), 0);
    EXPECT_EQ(icons.Word(), 1);
    EXPECT_EQ(icons.Word(), 1);
    EXPECT_EQ(icons.Byte(), 1);  // width
    EXPECT_EQ(icons.Byte(), 1);  // height
    EXPECT_EQ(icons.Byte(), 0);
    EXPECT_EQ(icons.Byte(), 0);
    EXPECT_EQ(icons.Word(), 1);   // planes
    EXPECT_EQ(icons.Word(), 32);  // bits
    EXPECT_EQ(icons.Dword(), 48u);
    // The image's id is read from the group and not written here as a number, so the test follows
    // the same link as a loader.
    const WORD iconId = icons.Word();
    EXPECT_TRUE(icons.AtEnd());
    const auto icon = Resource(RT_ICON, iconId);
    ASSERT_EQ(icon.size(), 48u);
    EXPECT_EQ(icon[0], 40);

    Reader cursors(Resource(RT_GROUP_CURSOR, 402));
    EXPECT_EQ(cursors.Word(), 0);
    EXPECT_EQ(cursors.Word(), 2);
    EXPECT_EQ(cursors.Word(), 1);
    EXPECT_EQ(cursors.Word(), 1);   // width
    // Cursor entries hold width and height as words, and the height counts the colour and mask
    // parts together, so a one-pixel cursor says 2.
    EXPECT_EQ(cursors.Word(), 2);   // height of both masks
    EXPECT_EQ(cursors.Word(), 1);   // planes
    EXPECT_EQ(cursors.Word(), 32);  // bits, from the image itself
    // Four bytes more than the 48 of the icon, for the two hot spot words in front of the image.
    EXPECT_EQ(cursors.Dword(), 52u);
    const WORD cursorId = cursors.Word();
    EXPECT_NE(cursorId, iconId);
    Reader cursor(Resource(RT_CURSOR, cursorId));
    EXPECT_EQ(cursor.Word(), 3);  // hot spot
    EXPECT_EQ(cursor.Word(), 5);
    EXPECT_EQ(cursor.Dword(), 40u);
}

TEST(ResourceLayout, ExtendedMenuTemplate) {
    Reader r(Resource(RT_MENU, 103));
    EXPECT_EQ(r.Word(), 1);   // version
    // Counted from the end of this field, so it skips the 4-byte help id and the items begin at
    // offset 8.
    EXPECT_EQ(r.Word(), 4);   // offset of the items
    EXPECT_EQ(r.Dword(), 0u);  // help id
    EXPECT_EQ(r.Dword(), 0u);    // type
    EXPECT_EQ(r.Dword(), 0u);    // state
    EXPECT_EQ(r.Dword(), 500u);  // id
    EXPECT_EQ(r.Word(), 0x81);   // popup, last
    EXPECT_EQ(r.Str(), "&Edit");
    // The text ends at offset 34, so two bytes of padding come before the help id at 36. Only
    // popup entries have this help id.
    r.Align4();
    EXPECT_EQ(r.Dword(), 99u);  // the popup's help id
    EXPECT_EQ(r.Dword(), 0u);
    EXPECT_EQ(r.Dword(), 0u);
    EXPECT_EQ(r.Dword(), 501u);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Str(), "&Copy");
    r.Align4();
    EXPECT_EQ(r.Dword(), 0x800u);  // MFT_SEPARATOR
    EXPECT_EQ(r.Dword(), 0u);
    EXPECT_EQ(r.Dword(), 0u);
    EXPECT_EQ(r.Word(), 0x80);
    EXPECT_EQ(r.Str(), "");
    r.Align4();
    EXPECT_TRUE(r.AtEnd());
}

TEST(ResourceLayout, ToolbarResource) {
    Reader r(Resource(MAKEINTRESOURCE(241), 104));
    // Version, button width and height, then a count of 3 and that many ids, where 0 is a
    // separator.
    for (WORD w : {1, 16, 15, 3, 40001, 0, 40002}) EXPECT_EQ(r.Word(), w);
    EXPECT_TRUE(r.AtEnd());
}
