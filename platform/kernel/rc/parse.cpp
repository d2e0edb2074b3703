// The script: statements, names and types, and the simple resource kinds
// (string tables, raw data, bitmaps, icons, cursors, toolbars).
#include "parser.h"

#include "kernel/resource_text.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace tvrc {

namespace {

// The type numbers under which resources are stored, so a changed value hides the resource from
// whoever looks it up. The enum is local to this file; menu.cpp writes 4 and 9 as plain numbers,
// which must agree with kMenu and kAccelerator.
enum Type : std::uint16_t {
    kCursor = 1, kBitmap = 2, kIcon = 3, kMenu = 4, kDialog = 5, kString = 6, kFontDir = 7, kFont = 8,
    kAccelerator = 9, kRcData = 10, kMessageTable = 11, kGroupCursor = 12, kGroupIcon = 14, kVersion = 16,
    kDlgInclude = 17, kPlugPlay = 19, kVxd = 20, kAniCursor = 21, kAniIcon = 22, kHtml = 23, kManifest = 24,
    kDlgInit = 240, kToolbar = 241,
};

// Resource names are stored in capitals, which makes "MyIcon" and "MYICON" the same name when Add
// looks for duplicates. Each UTF-16 unit ends up as one byte.
std::string Upper(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += static_cast<char>(std::toupper(platform::kernel::resource_text::FromUtf16(c)));
    return out;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. There is no bounds check here, so the caller
// must know that at + 1 lies inside the data.
std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Read16(b, at) | (static_cast<std::uint32_t>(Read16(b, at + 2)) << 16);
}

}  // namespace

Parser::Parser(const Preprocessed& pre, std::string baseDir, std::vector<std::string> includeDirs)
    : t_(pre.tokens), baseDir_(std::move(baseDir)), includeDirs_(std::move(includeDirs)) {
    // The list starts with the files the preprocessor read; ReadFile adds the binary files that
    // the script names.
    script_.dependencies = pre.dependencies;
}

// Looking past the end gives a shared default token, so the Accept and At helpers need no bounds
// test of their own.
const Token& Parser::Peek(std::size_t ahead) const {
    static const Token end{};
    return pos_ + ahead < t_.size() ? t_[pos_ + ahead] : end;
}

// The returned reference points into t_, which does not change while parsing, so it outlives later
// moves of pos_.
const Token& Parser::Next() {
    if (AtEnd()) Fail("unexpected end of the script");
    return t_[pos_++];
}

// Reports the position of the current token, or of the last one when the script has run out.
// Callers that want another place in the message move pos_ back first, as StringTable does.
void Parser::Fail(const std::string& what) const {
    const Token& at = pos_ < t_.size() ? t_[pos_] : (t_.empty() ? Peek() : t_.back());
    throw Error((at.file.empty() ? std::string("script") : at.Where()) + ": " + what);
}

// The Accept helpers move on only when they match, so a caller can try one alternative after
// another. The Expect helpers throw instead.
bool Parser::AcceptPunct(const char* p) {
    if (!Peek().Is(Tok::Punct, p)) return false;
    ++pos_;
    return true;
}

void Parser::ExpectPunct(const char* p) {
    if (!AcceptPunct(p)) Fail(std::string("'") + p + "' expected");
}

bool Parser::AcceptWord(const char* w) {
    if (!Peek().IsWord(w)) return false;
    ++pos_;
    return true;
}

bool Parser::AtBlockStart() const { return Peek().IsWord("BEGIN") || Peek().Is(Tok::Punct, "{"); }

void Parser::ExpectBlockStart() {
    if (!AtBlockStart()) Fail("BEGIN expected");
    ++pos_;
}

bool Parser::AcceptBlockEnd() {
    // Failing at the end of the script is what stops the callers' "while (!AcceptBlockEnd())"
    // loops when END is missing.
    if (AtEnd()) Fail("END expected");
    if (Peek().IsWord("END") || Peek().Is(Tok::Punct, "}")) {
        ++pos_;
        return true;
    }
    return false;
}

// A name counts as a number only if it is NOT or a builtin constant. Names defined in the script's
// headers have already been replaced by their values in the preprocessor.
bool Parser::AtNumber() const {
    const Token& p = Peek();
    if (p.kind == Tok::Number) return true;
    if (p.kind == Tok::Punct) return p.text == "(" || p.text == "-" || p.text == "~" || p.text == "+";
    if (p.kind == Tok::Ident) return p.IsWord("NOT") || BuiltinConstant(p.text).has_value();
    return false;
}

// Reads the longest expression from pos_ on and stops at the first token that cannot continue it,
// such as a comma. Without a comma "10 -5" is therefore the single number 5. The result is cut to
// 32 bits, so -1 becomes 0xFFFFFFFF.
std::uint32_t Parser::Number() {
    return static_cast<std::uint32_t>(EvalExpression(t_, &pos_, [](const Token& id) -> std::uint32_t {
        if (auto v = BuiltinConstant(id.text)) return *v;
        throw Error(id.Where() + ": unknown name " + id.text);
    }));
}

std::uint32_t Parser::Style(std::uint32_t defaults) {
    // One operand of the or-chain, with its own + - & inside.
    auto operand = [this]() -> std::uint32_t {
        const std::size_t start = pos_;
        // The operand is copied out so that the evaluator sees its end. Run on t_ directly, it
        // would treat the next "|" as an operator and never let Style see a NOT behind it.
        std::vector<Token> tokens;
        int depth = 0;
        while (!AtEnd()) {
            const Token& p = Peek();
            if (depth == 0 && (p.Is(Tok::Punct, "|") || p.Is(Tok::Punct, ","))) break;
            if (p.Is(Tok::Punct, "(")) ++depth;
            if (p.Is(Tok::Punct, ")")) {
                // A closing parenthesis that was not opened inside the operand belongs to the text
                // around it.
                if (depth == 0) break;
                --depth;
            }
            // Two operands in a row: the expression ended before the second.
            if (depth == 0 && pos_ > start && p.kind != Tok::Punct && t_[pos_ - 1].kind != Tok::Punct) break;
            tokens.push_back(p);
            ++pos_;
        }
        std::size_t at = 0;
        const auto v = EvalExpression(tokens, &at, [](const Token& id) -> std::uint32_t {
            if (auto c = BuiltinConstant(id.text)) return *c;
            throw Error(id.Where() + ": unknown name " + id.text);
        });
        // Tokens left over mean that the operand was not one complete expression.
        if (at != tokens.size()) Fail("bad style expression");
        return static_cast<std::uint32_t>(v);
    };
    std::uint32_t set = 0;
    std::uint32_t cleared = 0;
    do {
        if (AcceptWord("NOT"))
            cleared |= operand();
        else
            set |= operand();
    } while (AcceptPunct("|"));
    // Clearing comes last, so NOT wins wherever it stands in the chain. With defaults 0x50, "0x1 |
    // NOT 0x40" gives (0x50 | 0x1) & ~0x40 = 0x11.
    return (defaults | set) & ~cleared;
}

bool Parser::AtString() const { return Peek().kind == Tok::String || Peek().kind == Tok::WideString; }

// Narrow and wide literals may be mixed, as both keep their text in str as UTF-16.
std::u16string Parser::String() {
    if (!AtString()) Fail("string expected");
    std::u16string s;
    while (AtString()) s += Next().str;
    return s;
}

// An identifier that is no builtin constant is a name, and so is a string; everything else is
// evaluated as a number and cut to 16 bits.
ResId Parser::NameOrId() {
    const Token& p = Peek();
    if (p.kind == Tok::Ident && !BuiltinConstant(p.text)) {
        ++pos_;
        ResId r;
        r.isId = false;
        r.name = Upper(Utf16FromUtf8(p.text));
        return r;
    }
    if (AtString()) {
        ResId r;
        r.isId = false;
        r.name = Upper(String());
        return r;
    }
    return Id(static_cast<std::uint16_t>(Number()));
}

// The words are accepted in any order and number, and dropped: nothing of them reaches the output.
// The loop ends after a round that accepts none.
void Parser::SkipMemoryOptions() {
    static const char* const options[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",    "DISCARDABLE",
                                          "PURE",    "IMPURE",     "SHARED",   "NONSHARED"};
    for (bool again = true; again;) {
        again = false;
        for (const char* o : options)
            if (AcceptWord(o)) again = true;
    }
}

bool Parser::CommonOption() {
    if (AcceptWord("LANGUAGE")) {
        const std::uint32_t primary = Number();
        ExpectPunct(",");
        const std::uint32_t sub = Number();
        // The sublanguage sits above the ten bits of the primary language: "LANGUAGE 9, 1" gives
        // (1 << 10) | 9 = 0x0409, which is also the default of lang_.
        lang_ = static_cast<std::uint16_t>((sub << 10) | primary);
        return true;
    }
    if (AcceptWord("VERSION") || AcceptWord("CHARACTERISTICS")) {
        // The value is read only to get past it.
        Number();
        return true;
    }
    return false;
}

// Looks in the script's own folder first, then in the include folders in their order; the first
// hit wins. Fails when no folder has the file.
std::vector<std::uint8_t> Parser::ReadFile(const std::u16string& name16) {
    namespace fs = std::filesystem;
    std::string name;
    // Scripts write paths with backslashes, which would not separate folders on a POSIX system.
    for (char16_t c : name16) name += c == u'\\' ? '/' : static_cast<char>(platform::kernel::resource_text::FromUtf16(c));
    std::vector<std::string> dirs{baseDir_};
    dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
    for (const auto& d : dirs) {
        fs::path candidate = fs::path(name).is_absolute() ? fs::path(name) : fs::path(d) / name;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) {
            bool found = false;
            // No exact match, so the folder is searched again without regard to case. Only the
            // last part of the path is matched this way. With ec passed in, a folder that does not
            // exist gives an empty loop instead of an exception.
            for (const auto& e : fs::directory_iterator(candidate.parent_path(), ec)) {
                if (strcasecmp(e.path().filename().c_str(), candidate.filename().c_str()) == 0) {
                    candidate = e.path();
                    found = true;
                    break;
                }
            }
            if (!found) continue;
        }
        std::ifstream in(candidate, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        script_.dependencies.insert(candidate.lexically_normal().string());
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    Fail("cannot find file " + name);
}

// The key is type, name and language together, so the same id may appear once for each language.
// The language is taken from lang_ at this moment, which is why statements restore lang_ only
// after calling Add.
void Parser::Add(ResId type, ResId name, std::vector<std::uint8_t> data) {
    for (const auto& r : script_.resources)
        if (r.type == type && r.name == name && r.language == lang_)
            Fail("resource defined twice" + (name.isId ? " (id " + std::to_string(name.id) + ")" : " (" + name.name + ")"));
    script_.resources.push_back(Resource{std::move(type), std::move(name), lang_, std::move(data)});
}

void Parser::StringTable() {
    SkipMemoryOptions();
    const std::uint16_t saved = lang_;
    while (CommonOption()) {
    }
    ExpectBlockStart();
    while (!AcceptBlockEnd()) {
        // Kept so that the duplicate message below can point at the id instead of the token after
        // the text.
        const std::size_t idAt = pos_;
        const std::uint32_t id = Number();
        if (id > 0xFFFF) Fail("string id out of range");
        AcceptPunct(",");
        std::u16string text = String();
        // Ids are grouped by sixteen, and blocks count from 1: id 100 goes to block (100 >> 4) + 1
        // = 7, slot 100 & 15 = 4. Several STRINGTABLE statements may fill one block, so nothing is
        // written before Run has read the whole script.
        auto& block = strings_[{lang_, static_cast<std::uint16_t>((id >> 4) + 1)}];
        if (block[id & 15]) {
            pos_ = idAt;
            Fail("string " + std::to_string(id) + " defined twice");
        }
        block[id & 15] = std::move(text);
    }
    lang_ = saved;
}

void Parser::RawData(const ResId& type, const ResId& name) {
    SkipMemoryOptions();
    const std::uint16_t saved = lang_;
    while (CommonOption()) {
    }
    // A string right after the header names a file with the data; inline data needs a block.
    if (AtString() && !AtBlockStart()) {
        Add(type, name, ReadFile(String()));
        lang_ = saved;
        return;
    }
    ExpectBlockStart();
    Bytes b;
    while (!AcceptBlockEnd()) {
        if (Peek().kind == Tok::String) {
            // Strings go in without a terminator; a script that needs one writes it out as \0.
            for (char16_t c : Next().str) b.U8(platform::kernel::resource_text::FromUtf16(c));
        } else if (Peek().kind == Tok::WideString) {
            for (char16_t c : Next().str) b.U16(c);
        } else {
            // Looked up before Number moves on, and only for the first token: the L suffix there
            // makes the value four bytes instead of two. So 1, 2L, "ab" takes 2 + 4 + 2 = 8 bytes.
            const bool isLong = Peek().isLong;
            const std::uint32_t v = Number();
            if (isLong)
                b.U32(v);
            else
                b.U16(v);
        }
        AcceptPunct(",");
    }
    Add(type, name, std::move(b.Data()));
    lang_ = saved;
}

void Parser::Bitmap(const ResId& name) {
    SkipMemoryOptions();
    auto file = ReadFile(String());
    // The resource is the file without its BITMAPFILEHEADER.
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') Fail("not a bitmap file");
    // The size check above makes this cut valid even for a short file.
    file.erase(file.begin(), file.begin() + 14);
    Add(Id(kBitmap), name, std::move(file));
}

// Splits the file into one resource for each image and writes a group resource that refers to them
// by id. The script's name goes to the group; the images get running numbers.
void Parser::IconOrCursor(const ResId& name, bool cursor) {
    SkipMemoryOptions();
    const auto file = ReadFile(String());
    // ICONDIR / ICONDIRENTRY of the file, GRPICONDIR / GRPICONDIRENTRY of
    // the group resource.
    if (file.size() < 6 || Read16(file, 0) != 0 || Read16(file, 2) != (cursor ? 2 : 1))
        Fail(cursor ? "not a cursor file" : "not an icon file");
    const std::uint16_t count = Read16(file, 4);
    // Covers the whole directory before any entry is read: two images need 6 + 2 * 16 = 38 bytes.
    if (file.size() < 6 + std::size_t(count) * 16) Fail("damaged icon file");
    Bytes group;
    group.U16(0);
    group.U16(cursor ? 2 : 1);
    group.U16(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + std::size_t(i) * 16;
        const std::uint8_t width = file[e], height = file[e + 1], colors = file[e + 2];
        const std::uint16_t planesOrX = Read16(file, e + 4), bitsOrY = Read16(file, e + 6);
        const std::uint32_t size = Read32(file, e + 8), offset = Read32(file, e + 12);
        // Added in 64 bits, because in 32 bits an offset of 0xFFFFFFFF and a size of 2 would wrap
        // to 1 and pass.
        if (std::uint64_t(offset) + size > file.size()) Fail("damaged icon file");
        std::vector<std::uint8_t> image(file.begin() + offset, file.begin() + offset + size);
        // One counter serves icons and cursors for the whole script, so no two images share a
        // number.
        const std::uint16_t id = nextIconId_++;
        if (cursor) {
            // The image's own bit count; the file's entry holds the hot spot there.
            const std::uint16_t bits = image.size() >= 16 ? Read16(image, 14) : 1;
            Bytes data;
            // A cursor resource starts with its hot spot, four bytes ahead of the image. The group
            // entry counts them, hence size + 4 below.
            data.U16(planesOrX);
            data.U16(bitsOrY);
            data.Raw(image);
            Add(Id(kCursor), Id(id), std::move(data.Data()));
            group.U16(width);
            // The group entry of a cursor gives the height of both masks together, so a 32 pixel
            // cursor is written as 64.
            group.U16(static_cast<std::uint32_t>(height) * 2);
            group.U16(1);
            group.U16(bits);
            group.U32(size + 4);
        } else {
            Add(Id(kIcon), Id(id), std::move(image));
            group.U8(width);
            group.U8(height);
            group.U8(colors);
            group.U8(0);
            group.U16(planesOrX);
            group.U16(bitsOrY);
            // Uses size from the directory entry, as image has been moved away by now.
            group.U32(size);
        }
        group.U16(id);
    }
    Add(Id(cursor ? kGroupCursor : kGroupIcon), name, std::move(group.Data()));
}

// The framework's tool bar resource: version 1, button size, the command
// ids with 0 for separators.
void Parser::Toolbar(const ResId& name) {
    SkipMemoryOptions();
    const std::uint32_t width = Number();
    ExpectPunct(",");
    const std::uint32_t height = Number();
    while (CommonOption()) {
    }
    ExpectBlockStart();
    std::vector<std::uint16_t> ids;
    while (!AcceptBlockEnd()) {
        if (AcceptWord("SEPARATOR")) {
            ids.push_back(0);
        } else if (AcceptWord("BUTTON")) {
            ids.push_back(static_cast<std::uint16_t>(Number()));
        } else {
            Fail("BUTTON or SEPARATOR expected");
        }
    }
    // Four words of header come before the ids, so two buttons and a separator take 8 + 6 = 14
    // bytes.
    Bytes b;
    b.U16(1);
    b.U16(width);
    b.U16(height);
    b.U16(static_cast<std::uint32_t>(ids.size()));
    for (auto id : ids) b.U16(id);
    Add(Id(kToolbar), name, std::move(b.Data()));
}

// Statements that have no name are tried first, then the name and the type keyword are read. Call
// it once: the result is moved out at the end.
Script Parser::Run() {
    static const std::pair<const char*, std::uint16_t> kRawTypes[] = {
        {"RCDATA", kRcData}, {"HTML", kHtml}, {"MESSAGETABLE", kMessageTable}, {"FONT", kFont},
        {"DLGINIT", kDlgInit}, {"MANIFEST", kManifest}, {"PLUGPLAY", kPlugPlay}, {"VXD", kVxd},
        {"ANICURSOR", kAniCursor}, {"ANIICON", kAniIcon}, {"DLGINCLUDE", kDlgInclude},
    };
    while (!AtEnd()) {
        if (AcceptWord("STRINGTABLE")) {
            StringTable();
            continue;
        }
        if (Peek().IsWord("LANGUAGE")) {
            // Nothing restores lang_ here, so a LANGUAGE line between resources holds until the
            // next one.
            CommonOption();
            continue;
        }
        if (AcceptWord("VERSION") || AcceptWord("CHARACTERISTICS")) {
            Number();
            continue;
        }
        const ResId name = NameOrId();
        const Token& type = Peek();
        if (AtEnd()) Fail("resource type expected");
        if (AcceptWord("VERSIONINFO")) {
            VersionInfo(name);
        } else if (AcceptWord("DIALOG")) {
            Dialog(name, false);
        } else if (AcceptWord("DIALOGEX")) {
            Dialog(name, true);
        } else if (AcceptWord("MENU")) {
            Menu(name, false);
        } else if (AcceptWord("MENUEX")) {
            Menu(name, true);
        } else if (AcceptWord("ACCELERATORS")) {
            Accelerators(name);
        } else if (AcceptWord("BITMAP")) {
            Bitmap(name);
        } else if (AcceptWord("ICON")) {
            IconOrCursor(name, false);
        } else if (AcceptWord("CURSOR")) {
            IconOrCursor(name, true);
        } else if (AcceptWord("TOOLBAR")) {
            Toolbar(name);
        } else if (AcceptWord("TEXTINCLUDE") || AcceptWord("DESIGNINFO") || AcceptWord("GUIDELINES")) {
            // The resource editor's own notes: kept out of the module.
            SkipMemoryOptions();
            ExpectBlockStart();
            // Counts nested blocks and drops their tokens. BEGIN or END inside a string does not
            // count, as it is a string token, and Next throws if the script ends before the block
            // does.
            for (int depth = 1; depth > 0;) {
                if (AtBlockStart())
                    ++depth;
                else if (Peek().IsWord("END") || Peek().Is(Tok::Punct, "}"))
                    --depth;
                Next();
            }
        } else {
            bool raw = false;
            for (const auto& [word, id] : kRawTypes) {
                if (AcceptWord(word)) {
                    RawData(Id(id), name);
                    raw = true;
                    break;
                }
            }
            // A word that matched no keyword becomes a type name, so a misspelled one such as
            // BITMPA gives a resource of type "BITMPA" and no error.
            if (!raw) {
                // A type of the module's own, by number or by name.
                if (type.kind == Tok::Number || AtNumber() || type.kind == Tok::Ident || AtString())
                    RawData(NameOrId(), name);
                else
                    Fail("resource type expected, found '" + type.text + "'");
            }
        }
    }
    // String tables: blocks of 16 counted UTF-16 strings.
    for (const auto& [key, block] : strings_) {
        Bytes b;
        for (const auto& s : block) {
            // A missing slot still writes a zero length, because a reader finds a string by
            // stepping over the ones before it.
            b.U16(s ? static_cast<std::uint32_t>(s->size()) : 0);
            if (s)
                for (char16_t c : *s) b.U16(c);
        }
        const std::uint16_t saved = lang_;
        // Add stamps lang_ on the resource, so the language of the block is set for this one call.
        lang_ = key.first;
        Add(Id(kString), Id(key.second), std::move(b.Data()));
        lang_ = saved;
    }
    return std::move(script_);
}

Script Parse(const Preprocessed& pre, const std::string& baseDir, const std::vector<std::string>& includeDirs) {
    Parser p(pre, baseDir, includeDirs);
    return p.Run();
}

}  // namespace tvrc
