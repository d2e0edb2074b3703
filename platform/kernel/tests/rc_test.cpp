// The resource compiler run on scripts: what it makes of the preprocessor's
// forms, and how it reports what it cannot compile.
#include "kernel/resource_format.h"

#include <platform/user_styles.h>

#include <tvtest/sandbox.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::kernel;

namespace {

// Path of the compiler under test, which has to lie in the same directory as the running test
// program.
std::string Tvrc() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminating NUL, so the length comes from its result; a failure gives an
    // empty path.
    std::string exe(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/')) + "/tvrc";
}

// Outcome of one run: the child's status, what it wrote to standard error, and the resource bytes
// recovered from its output.
struct Compiled {
    int status;
    std::string errors;
    std::vector<std::uint8_t> blob;
};

// Compiles `script` (with `header` beside it as ids.h) and reads the blob
// back out of the source it wrote.
Compiled Compile(const std::string& script, const std::string& header = "", std::vector<std::string> extra = {}) {
    // A new directory for each call keeps a failed run from picking up the out.cpp of an earlier
    // one.
    static int counter = 0;
    const std::string dir = tvtest::SandboxDir() + "/rc" + std::to_string(++counter);
    tvtest::WriteHostFile(dir + "/script.rc", script);
    tvtest::WriteHostFile(dir + "/ids.h", header);
    const std::string out = dir + "/out.cpp", err = dir + "/err.txt";
    const std::string tool = Tvrc();
    Compiled run;
    run.status = tvtest::RunInChild([&] {
        // Runs in the child, so the test's own standard error is not redirected.
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        std::vector<std::string> args{tool, "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(dir + "/script.rc");
        // The pointers are taken only once args is complete, since growing that vector could move
        // the strings they point into. execv needs the closing null pointer and returns only on
        // failure, which gives 127 rather than the compiler's own 0 or 1.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        return 127;
    });
    run.errors = tvtest::ReadHostFile(err);
    const std::string source = tvtest::ReadHostFile(out);
    // Every "0x" in the generated source is read as one byte of two hex digits: "0x1F" gives 31,
    // and the search goes on 4 characters later.
    for (std::size_t p = source.find("0x"); p != std::string::npos; p = source.find("0x", p + 4))
        run.blob.push_back(static_cast<std::uint8_t>(std::strtoul(source.substr(p + 2, 2).c_str(), nullptr, 16)));
    return run;
}

// The text of string `id` in a compiled blob.
std::optional<std::string> StringOf(const std::vector<std::uint8_t>& blob, unsigned id) {
    // Strings are stored in blocks of 16 under type 6. The block is named (id >> 4) + 1 and the
    // slot is id & 15, so string 101 is slot 5 of block 7.
    auto v = rsrc::BlobView::Parse(blob);
    if (!v) return std::nullopt;
    for (std::uint32_t i = 0; i < v->Count(); ++i) {
        const rsrc::Entry* e = v->EntryAt(i);
        if (e->type != 6 || e->name != (id >> 4) + 1) continue;
        const auto data = v->Data(*e);
        std::size_t pos = 0;
        // Each slot is a little-endian length in 16-bit units followed by the text; slots before
        // the wanted one are stepped over by their lengths.
        for (unsigned k = 0; k < 16 && pos + 2 <= data.size(); ++k) {
            const unsigned len = data[pos] | (data[pos + 1] << 8);
            pos += 2;
            if (k == (id & 15)) {
                // An unused slot has length 0, so an empty string and an absent one look the same
                // here.
                if (len == 0) return std::nullopt;
                std::string s;
                // Keeps only the low byte of each unit, which is enough for the ASCII texts looked
                // up here.
                for (unsigned c = 0; c < len; ++c) s += static_cast<char>(data[pos + 2 * c]);
                return s;
            }
            pos += 2 * len;
        }
    }
    return std::nullopt;
}

}  // namespace

TEST(ResourceCompiler, PreprocessorForms) {
    // Besides the include guard, the header brings a macro with an argument, where ID(1) is 101,
    // and a definition continued on the next line, where IDS_LONG is 7.
    const std::string header =
        "#ifndef IDS_H\n#define IDS_H\n"
        "#define BASE 100\n"
        "#define ID(n) (BASE + (n))\n"
        "#define IDS_LONG \\\n    7\n"
        "#endif\n";
    // String 102 comes from whichever branch of the #if is taken. String 3 appears only if the
    // compiler defines RC_INVOKED itself, and its text must survive comment removal.
    const std::string script =
        "#include \"IDS.H\"\n"  // any case
        "#include \"ids.h\"\n"  // guarded: read twice, defined once
        "#include <windows.h>\n"
        "/* a comment\n spanning lines */\n"
        "STRINGTABLE\nBEGIN\n"
        "  ID(1), \"one\" // trailing comment\n"
        "  IDS_LONG \"seven\"\n"
        "#if defined(FLAVOUR) && FLAVOUR > 1\n"
        "  ID(2) \"flavour\"\n"
        "#elif BASE == 100\n"
        "  ID(2) \"base\"\n"
        "#else\n"
        "  ID(2) \"neither\"\n"
        "#endif\n"
        "#ifdef RC_INVOKED\n"
        "  3 \"/* not a comment */\"\n"
        "#endif\n"
        "END\n";
    Compiled plain = Compile(script, header);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    EXPECT_EQ(StringOf(plain.blob, 101), "one");
    EXPECT_EQ(StringOf(plain.blob, 7), "seven");
    EXPECT_EQ(StringOf(plain.blob, 102), "base");
    EXPECT_EQ(StringOf(plain.blob, 3), "/* not a comment */");

    // The same script with FLAVOUR given on the command line now takes the first branch, as 2 > 1.
    Compiled flavoured = Compile(script, header, {"-D", "FLAVOUR=2"});
    ASSERT_EQ(flavoured.status, 0) << flavoured.errors;
    EXPECT_EQ(StringOf(flavoured.blob, 102), "flavour");
}

TEST(ResourceCompiler, TypesByTheSystemsNamesAndIconsByName) {
    Compiled run = Compile(
        "1 RT_MANIFEST BEGIN \"<x/>\" END\n"
        "2 RT_RCDATA BEGIN 1 END\n"
        "3 DIALOG 0, 0, 10, 10\nBEGIN\n  ICON APPICON, -1, 1, 2\nEND\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    auto v = rsrc::BlobView::Parse(run.blob);
    ASSERT_TRUE(v);
    // Stops before the entries are dereferenced if there are fewer than three.
    ASSERT_EQ(v->Count(), 3u);
    EXPECT_EQ(v->EntryAt(0)->type, 24u);
    EXPECT_EQ(v->EntryAt(1)->type, 10u);
    EXPECT_EQ(v->EntryAt(2)->type, 5u);
    // The icon control names its icon: "APPICON" after the class atom.
    const auto dialog = v->Data(*v->EntryAt(2));
    std::string text;
    // Reads the template as 16-bit units and keeps only capital letters, so the name is found
    // without working out where the control starts.
    for (std::size_t i = 0; i + 1 < dialog.size(); i += 2)
        if (dialog[i] >= 'A' && dialog[i] <= 'Z' && dialog[i + 1] == 0) text += static_cast<char>(dialog[i]);
    EXPECT_NE(text.find("APPICON"), std::string::npos);
}

namespace {

// The styles of the controls of the first dialog (a DIALOG without FONT)
// in a compiled blob.
std::vector<std::uint32_t> ControlStyles(const std::vector<std::uint8_t>& blob) {
    // Walks the binary dialog template. Its fixed header is 18 bytes with the control count at
    // offset 8, followed by menu, class and title; a font would add fields after the title, which
    // this walk does not step over.
    std::vector<std::uint32_t> styles;
    auto v = rsrc::BlobView::Parse(blob);
    if (!v) return styles;
    for (std::uint32_t i = 0; i < v->Count(); ++i) {
        const rsrc::Entry* e = v->EntryAt(i);
        if (e->type != 5) continue;
        const auto d = v->Data(*e);
        // Reads past the end give 0, so a truncated template yields wrong styles rather than an
        // access out of bounds.
        auto word = [&](std::size_t at) -> std::uint32_t { return at + 1 < d.size() ? d[at] | (d[at + 1] << 8) : 0; };
        auto dword = [&](std::size_t at) { return word(at) | (word(at + 2) << 16); };
        // A name or ordinal: 0xFFFF and a number, or a zero-ended text.
        auto skipName = [&](std::size_t at) {
            if (word(at) == 0xFFFF) return at + 4;
            while (at + 1 < d.size() && word(at) != 0) at += 2;
            return at + 2;
        };
        const unsigned count = word(8);
        // Three empty names are one zero word each and move the offset from 18 to 24.
        std::size_t at = skipName(skipName(skipName(18)));
        for (unsigned k = 0; k < count && at < d.size(); ++k) {
            // Each control starts on a 4-byte boundary, so an offset of 26 becomes 28.
            at = (at + 3) & ~std::size_t{3};
            styles.push_back(dword(at));
            // A control has 18 fixed bytes, then its class and title, then a word giving the size
            // of the creation data that follows it.
            at = skipName(skipName(at + 18));
            at += 2 + word(at);
        }
        break;
    }
    return styles;
}

}  // namespace

TEST(ResourceCompiler, AComboBoxKeepsTheKindItsStyleGives) {
    Compiled run = Compile(
        "1 DIALOG 0, 0, 100, 100\nBEGIN\n"
        "  COMBOBOX 10, 1, 1, 50, 40\n"
        "  COMBOBOX 11, 1, 1, 50, 40, CBS_DROPDOWN | WS_VSCROLL\n"
        "  COMBOBOX 12, 1, 1, 50, 40, CBS_DROPDOWNLIST | CBS_SORT\n"
        "  COMBOBOX 13, 1, 1, 50, 40, CBS_SIMPLE | NOT WS_TABSTOP\n"
        "END\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
    // The kind is a number in the low bits, not a set of flags: a default of 1 merged into 2 would
    // give 3, another kind. NOT WS_TABSTOP in the last control takes away a style that the others
    // get by default.
    const std::vector<std::uint32_t> expected = {
        kChild | WS_TABSTOP | 0x1,               // no style: a simple one
        kChild | WS_TABSTOP | WS_VSCROLL | 0x2,  // drop-down, not a drop-down list
        kChild | WS_TABSTOP | 0x3 | 0x100,
        kChild | 0x1,
    };
    EXPECT_EQ(ControlStyles(run.blob), expected);
}

// The same text, é and the euro sign, is given in both encodings with no option naming either, so
// the compiler has to tell them apart by the bytes.
TEST(ResourceCompiler, ScriptsInCodePage1252AndUtf8ReadAlike) {
    Compiled utf8 = Compile("STRINGTABLE BEGIN 1 \"Caf\xc3\xa9 \xe2\x82\xac\" END\n");
    Compiled cp1252 = Compile("STRINGTABLE BEGIN 1 \"Caf\xe9 \x80\" END\n");
    ASSERT_EQ(utf8.status, 0) << utf8.errors;
    ASSERT_EQ(cp1252.status, 0) << cp1252.errors;
    EXPECT_EQ(utf8.blob, cp1252.blob);
}

TEST(ResourceCompiler, ReportsWhereAScriptIsWrong) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Messages are matched as substrings; those with script.rc and a number also fix the line that
    // is reported.
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", "script.rc:3: unterminated string"},
        {"STRINGTABLE\nBEGIN\n NOSUCH \"x\"\nEND\n", "script.rc:3: unknown name NOSUCH"},
        {"STRINGTABLE\nBEGIN\n 1 \"x\"\n", "END expected"},
        {"STRINGTABLE\nBEGIN\n 1 \"x\"\n 1 \"y\"\nEND\n", "script.rc:4: string 1 defined twice"},
        {"#if 1\nSTRINGTABLE BEGIN END\n", "#if without #endif"},
        {"#endif\n", "script.rc:1: #endif without #if"},
        {"#include \"nosuch.h\"\n", "script.rc:1: cannot find nosuch.h"},
        {"1 BITMAP \"nosuch.bmp\"\n", "cannot find file nosuch.bmp"},
        {"1 BITMAP \"ids.h\"\n", "not a bitmap file"},
        {"1 ICON \"ids.h\"\n", "not an icon file"},
        {"1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END\n", "resource defined twice (id 1)"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  FROB 1, 2\nEND\n", "script.rc:3: unknown control statement FROB"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\"\nEND\n", "',' expected"},
        {"1 ACCELERATORS\nBEGIN\n  \"xy\", 1\nEND\n", "an accelerator key is one character"},
        {"#error stop here\n", "script.rc:1: #error stop here"},
        {"STRINGTABLE BEGIN 1 / 0 \"x\" END\n", "division by zero"},
    };
    for (const auto& c : cases) {
        // The header text makes ids.h an existing file that is neither bitmap nor icon, so those
        // two cases reach the format check instead of the missing-file error.
        Compiled run = Compile(c.script, "not a bitmap\n");
        // Exactly 1 is the compiler's own failure, distinct from the 127 of a tool that could not
        // be started.
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.script << "\ngot: " << run.errors;
        EXPECT_TRUE(run.blob.empty()) << "no output for a failed script: " << c.script;
    }
}
