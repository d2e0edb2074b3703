// DIALOG and DIALOGEX: dialog templates in the layouts the dialog manager
// reads (DLGTEMPLATE + DLGITEMTEMPLATE, DLGTEMPLATEEX + DLGITEMTEMPLATEEX).
#include "parser.h"

#include <strings.h>

namespace tvrc {
namespace {

// Turns one DIALOG or DIALOGEX statement into its binary template. Parser::Dialog first reads the
// position, the header options and the control block into locals and a list of Item, and only then
// writes bytes, because the header comes first in the template yet holds a control count and style
// bits known only once parsing is done. Menus, classes and texts travel as NameOrOrdinal, which
// Put encodes. kControls supplies the class and default style of the shorthand statements; ICON
// and CONTROL have their own branches because their operands differ.
constexpr std::uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                        WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
                        WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_SETFONT = 0x40;

// A string, or an ordinal (0xFFFF then the number).
struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::u16string text;
    // Stays false until Ordinal or Text builds the value, so a MENU or CLASS that was not given
    // can be told from an ordinal 0.
    bool present = false;
};

// An absent value is a single zero word. An ordinal takes two words: the button class 0x80 becomes
// 0xFFFF, 0x0080.
void Put(Bytes& b, const NameOrOrdinal& n) {
    if (!n.present) {
        b.U16(0);
    } else if (n.isOrdinal) {
        b.U16(0xFFFF);
        b.U16(n.ordinal);
    } else {
        b.Str16(n.text);
    }
}

// This and Text fill the struct by position, so they must change along with the order of its
// fields.
NameOrOrdinal Ordinal(std::uint16_t v) { return {true, v, {}, true}; }

NameOrOrdinal Text(std::u16string s) { return {false, 0, std::move(s), true}; }

struct Item {
    std::uint32_t style = 0, exStyle = 0, helpId = 0, id = 0;
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal cls, text;
    std::vector<std::uint8_t> data;
};

// The predefined control statements: class atom, default style, whether
// the statement starts with a text, and the style bits that apply only when
// the statement gives no style (a combo box's kind is a field, not a flag:
// CBS_SIMPLE added to CBS_DROPDOWN would make a drop-down list).
struct ControlKind {
    const char* word;
    std::uint16_t atom;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box
    std::uint32_t style;
    bool hasText;
    std::uint32_t unlessStyled = 0;
};

// The styles leave out WS_CHILD and WS_VISIBLE, which tail adds in Dialog: an LTEXT without a
// style of its own ends up as 0x40000000 | 0x10000000 | 0x00020000 = 0x50020000.
constexpr ControlKind kControls[] = {
    {"LTEXT", 0x82, 0x0 | WS_GROUP, true},
    {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
    {"CTEXT", 0x82, 0x1 | WS_GROUP, true},
    {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true},
    {"PUSHBOX", 0x80, 0xA | WS_TABSTOP, true},
    {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},
    {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true},
    {"RADIOBUTTON", 0x80, 0x4, true},
    {"AUTORADIOBUTTON", 0x80, 0x9, true},
    {"STATE3", 0x80, 0x5 | WS_TABSTOP, true},
    {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, true},
    {"GROUPBOX", 0x80, 0x7, true},
    {"USERBUTTON", 0x80, 0x8 | WS_TABSTOP, true},
    {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, false},
    {"LISTBOX", 0x83, 0x1 | WS_BORDER, false},
    {"COMBOBOX", 0x85, WS_TABSTOP, false, 0x1},
    {"SCROLLBAR", 0x84, 0x0, false},
};

// Gives a predefined class its atom whatever its case, so "Button" becomes ordinal 0x80; another
// name is kept as UTF-16 text.
NameOrOrdinal ClassName(std::u16string s) {
    static const std::pair<const char*, std::uint16_t> atoms[] = {
        {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
    };
    std::string narrow;
    // The narrowed copy serves only the comparison. A character outside ASCII becomes '?', which
    // no predefined name contains, so it cannot cause a match.
    for (char16_t c : s) narrow += static_cast<char>(c < 0x80 ? c : '?');
    for (const auto& [name, atom] : atoms)
        if (strcasecmp(narrow.c_str(), name) == 0) return Ordinal(atom);
    return Text(std::move(s));
}

}  // namespace

void Parser::Dialog(const ResId& name, bool extended) {
    SkipMemoryOptions();
    std::int32_t rect[4];
    for (int i = 0; i < 4; ++i) {
        rect[i] = static_cast<std::int32_t>(Number());
        if (i < 3) ExpectPunct(",");
    }
    std::uint32_t helpId = 0;
    if (extended && AcceptPunct(",")) helpId = Number();

    const std::uint16_t saved = lang_;
    // STYLE replaces this default as a whole. Without STYLE, a dialog with both CAPTION and FONT
    // ends up as 0x80880000 | 0x00C00000 | 0x40 = 0x80C80040.
    std::uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    std::uint32_t exStyle = 0;
    bool hasCaption = false, hasFont = false;
    NameOrOrdinal menu, cls, caption;
    std::uint16_t pointSize = 0, weight = 0;
    std::uint8_t italic = 0, charset = 1;
    std::u16string face;
    // Options may come in any order, and a repeated one overwrites the earlier. The loop ends at
    // the first word that CommonOption does not take either.
    for (bool more = true; more;) {
        if (AcceptWord("STYLE")) {
            style = Style(0);
        } else if (AcceptWord("EXSTYLE")) {
            exStyle = Style(0);
        } else if (AcceptWord("CAPTION")) {
            caption = Text(String());
            hasCaption = true;
        } else if (AcceptWord("FONT")) {
            pointSize = static_cast<std::uint16_t>(Number());
            ExpectPunct(",");
            face = String();
            hasFont = true;
            // Weight, italic and charset keep their initial 0, 0 and 1 where the list stops early.
            if (extended && AcceptPunct(",")) {
                weight = static_cast<std::uint16_t>(Number());
                if (AcceptPunct(",")) italic = static_cast<std::uint8_t>(Number());
                if (AcceptPunct(",")) charset = static_cast<std::uint8_t>(Number());
            }
        } else if (AcceptWord("MENU")) {
            const ResId m = NameOrId();
            menu = m.isId ? Ordinal(m.id) : Text(Utf16FromUtf8(m.name));
        } else if (AcceptWord("CLASS")) {
            if (AtString())
                cls = Text(String());
            else
                cls = Ordinal(static_cast<std::uint16_t>(Number()));
        } else {
            more = CommonOption();
        }
    }
    // Added after the loop because a STYLE that follows CAPTION or FONT would otherwise overwrite
    // these bits.
    if (hasCaption) style |= WS_CAPTION;
    if (hasFont) style |= DS_SETFONT;

    std::vector<Item> items;
    ExpectBlockStart();
    while (!AcceptBlockEnd()) {
        Item it;
        const Token& word = Next();
        if (word.kind != Tok::Ident) Fail("control statement expected");
        // A text, an ordinal, or (for icons and bitmaps) a resource name.
        auto textOf = [this]() {
            if (AtString()) return Text(String());
            if (Peek().kind == Tok::Ident && !AtNumber()) return Text(Utf16FromUtf8(NameOrId().name));
            return Ordinal(static_cast<std::uint16_t>(Number()));
        };
        // x, y, cx, cy [, style [, exstyle [, help id]]]
        auto tail = [&](std::uint32_t defaults, bool sized, bool readStyle = true, std::uint32_t unlessStyled = 0) {
            it.x = static_cast<std::int32_t>(Number());
            ExpectPunct(",");
            it.y = static_cast<std::int32_t>(Number());
            // Only ICON comes here unsized. Its width and height may be left out and stay 0, but
            // they must be present before a style can follow, since operands are told apart by
            // position alone.
            if (sized) {
                ExpectPunct(",");
                it.cx = static_cast<std::int32_t>(Number());
                ExpectPunct(",");
                it.cy = static_cast<std::int32_t>(Number());
            } else if (AcceptPunct(",")) {
                it.cx = static_cast<std::int32_t>(Number());
                ExpectPunct(",");
                it.cy = static_cast<std::int32_t>(Number());
            }
            // CONTROL passes false: its style stood before the coordinates and is already in
            // it.style, so the next operand is the extended style.
            if (readStyle) {
                it.style = WS_CHILD | WS_VISIBLE | defaults;
                // A given style starts from the defaults. unlessStyled joins only when there is
                // none: a bare COMBOBOX gets 0x50010000 | 0x1 = 0x50010001.
                if (AcceptPunct(","))
                    it.style = Style(it.style);
                else
                    it.style |= unlessStyled;
            }
            if (AcceptPunct(",")) it.exStyle = Style(0);
            if (extended && AcceptPunct(",")) it.helpId = Number();
        };
        const ControlKind* kind = nullptr;
        for (const auto& k : kControls)
            if (word.IsWord(k.word)) kind = &k;
        if (kind) {
            if (kind->hasText) {
                it.text = textOf();
                ExpectPunct(",");
            } else {
                it.text = Text(u"");
            }
            it.id = Number();
            ExpectPunct(",");
            it.cls = Ordinal(kind->atom);
            tail(kind->style, true, true, kind->unlessStyled);
        } else if (word.IsWord("ICON")) {
            it.text = textOf();
            ExpectPunct(",");
            it.id = Number();
            ExpectPunct(",");
            it.cls = Ordinal(0x82);
            tail(0x3, false);
        } else if (word.IsWord("CONTROL")) {
            it.text = textOf();
            ExpectPunct(",");
            it.id = Number();
            ExpectPunct(",");
            it.cls = AtString() ? ClassName(String()) : Ordinal(static_cast<std::uint16_t>(Number()));
            ExpectPunct(",");
            // Here the style is required and precedes the rectangle, unlike in the other
            // statements. No class-specific defaults are added, even when the class is a
            // predefined one.
            it.style = Style(WS_CHILD | WS_VISIBLE);
            ExpectPunct(",");
            tail(0, true, false);
        } else {
            Fail("unknown control statement " + word.text);
        }
        if (extended && AtBlockStart()) {
            ExpectBlockStart();
            Bytes data;
            while (!AcceptBlockEnd()) {
                if (Peek().kind == Tok::String) {
                    // Strings give one byte per character, the low eight bits, with no terminator
                    // added; numbers give 16 bits. So "AB", 1 makes four bytes: 0x41, 0x42 and the
                    // word 1.
                    for (char16_t c : Next().str) data.U8(static_cast<std::uint8_t>(c));
                } else {
                    data.U16(Number());
                }
                AcceptPunct(",");
            }
            it.data = std::move(data.Data());
        }
        items.push_back(std::move(it));
    }
    // The template stores the count in 16 bits.
    if (items.size() > 0xFFFF) Fail("too many controls");

    Bytes b;
    if (extended) {
        // Version 1 and the signature 0xFFFF mark the extended layout; a plain template starts
        // with its style instead. The extended layout also puts the extended style before the
        // style, here and in each control.
        b.U16(1);
        b.U16(0xFFFF);
        b.U32(helpId);
        b.U32(exStyle);
        b.U32(style);
    } else {
        b.U32(style);
        b.U32(exStyle);
    }
    b.U16(static_cast<std::uint32_t>(items.size()));
    // Coordinates are signed but stored as 16-bit words, so -1 is written as 0xFFFF.
    for (std::int32_t v : rect) b.U16(static_cast<std::uint32_t>(v) & 0xFFFF);
    Put(b, menu);
    Put(b, cls);
    if (caption.present)
        Put(b, caption);
    else
        b.U16(0);
    // Tests the bit rather than hasFont, because a reader expects the font fields whenever the bit
    // is set. A STYLE that sets 0x40 without a FONT statement writes size 0 and an empty face.
    if (style & DS_SETFONT) {
        b.U16(pointSize);
        if (extended) {
            b.U16(weight);
            b.U8(italic);
            b.U8(charset);
        }
        b.Str16(face);
    }
    for (const auto& it : items) {
        // Each control must start on a 4-byte boundary, and the strings and data before it can end
        // anywhere. The padding counts from the start of the template, which BuildBlob places at a
        // multiple of 8.
        b.Align(4);
        if (extended) {
            b.U32(it.helpId);
            b.U32(it.exStyle);
            b.U32(it.style);
        } else {
            b.U32(it.style);
            b.U32(it.exStyle);
        }
        b.U16(static_cast<std::uint32_t>(it.x) & 0xFFFF);
        b.U16(static_cast<std::uint32_t>(it.y) & 0xFFFF);
        b.U16(static_cast<std::uint32_t>(it.cx) & 0xFFFF);
        b.U16(static_cast<std::uint32_t>(it.cy) & 0xFFFF);
        // The extended layout has a 32-bit id, the plain one 16 bits: 0xFFFFFFFF is cut to 0xFFFF
        // there.
        if (extended)
            b.U32(it.id);
        else
            b.U16(it.id & 0xFFFF);
        Put(b, it.cls);
        Put(b, it.text);
        // The byte count is written even when it is 0. In a plain DIALOG it is 0 for every
        // control, since only DIALOGEX reads a data block.
        b.U16(static_cast<std::uint32_t>(it.data.size()));
        if (!it.data.empty()) {
            b.Raw(it.data);
        }
    }
    // Both forms are stored under type 5, RT_DIALOG; readers tell them apart by the signature.
    Add(Id(5), name, std::move(b.Data()));
    // Restored only after Add, so a change the header options made to lang_ lasts through this
    // dialog and does not reach the next statement.
    lang_ = saved;
}

}  // namespace tvrc
