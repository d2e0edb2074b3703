/*
 * Exercises a file-backed registry through its Win32-style calls, and the hive text format
 * directly through SerializeHive and ParseHive. The fixture points TARVIC_REGISTRY_DIR at an empty
 * folder before a test body runs, so keys made there end up in hive files such as user.reg and
 * machine.reg, which the tests then read, damage or delete behind the registry's back. Child
 * processes and threads work on the same folder to show what reaches the file and what survives
 * concurrent writing. Report lines arrive in reports_ through a hook that must be cleared before
 * the fixture object dies.
 */
#include <platform/kernel.h>
#include <platform/registry.h>

#include "kernel/registry_store.h"
#include "kernel/registry_tree.h"

#include <tvtest/sandbox.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::kernel::registry;

namespace {

// Takes ints so that byte values above 0x7f need no cast at the call. Appending one char at a time
// keeps zero bytes, where a plain string literal would end at the first one.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Appends the terminating zero as a counted byte, because the registry stores lengths with it:
// Sz("abc") has size 4, and Sz("") has size 1, which is not the same value as no bytes at all.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// Every test gets a registry folder of its own, also when the whole
// executable runs in one process.
class Registry : public ::testing::Test {
protected:
    // The folder is removed but not made again, so a test starts with no hive files even after an
    // earlier run left some. The variable has to be set before the first registry call of the test
    // body.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = tvtest::SandboxDir() + "/registry/" + info->test_suite_name() + "." + info->name();
        std::filesystem::remove_all(dir_);
        setenv("TARVIC_REGISTRY_DIR", dir_.c_str(), 1);
        // The hook captures this, so it may not outlive the fixture; TearDown takes it out again.
        SetRegistryReportHook([this](const std::string& line) { reports_.push_back(line); });
    }
    void TearDown() override {
        SetRegistryReportHook(nullptr);
        unsetenv("TARVIC_REGISTRY_DIR");
    }

    // Opens the key if it exists and creates it otherwise, with the missing keys along the path. A
    // failure is recorded with EXPECT because gtest's ASSERT macros need a void function, so the
    // test goes on after it. The caller owns the handle and closes it.
    HKEY Create(HKEY root, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    // Passes exactly data.size() bytes; a text gets its terminator only if the caller wrapped it
    // in Sz. Being static, it can be called from thread lambdas that do not capture the fixture.
    static LONG Set(HKEY key, const char* name, DWORD type, const std::string& data) {
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }

    // The value's type and bytes, or the error as type with empty data.
    static std::pair<LONG, std::string> Get(HKEY key, const char* name, DWORD* type = nullptr) {
        // Asks for the size with a null buffer first, then fetches into a string of that size. The
        // pair's first member is the return code of the last call made, and the value's type goes
        // out through the optional pointer.
        DWORD size = 0;
        LONG rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return {rc, ""};
        std::string data(size, '\0');
        rc = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
        // The second call has its own say about the size, so the string is cut or extended to what
        // that call reported.
        data.resize(size);
        return {rc, data};
    }

    std::string dir_;
    // Lines given to the report hook, in order of arrival. Tests check the count as well as the
    // text, so an additional report makes them fail.
    std::vector<std::string> reports_;
};

// One value to store and expect back unchanged. The length of data is part of the case, including
// whether a terminator is there.
struct ValueCase {
    const char* name;
    DWORD type;
    std::string data;
};

const std::vector<ValueCase>& ValueCases() {
    // Names must differ even without regard to case, since setting a name again replaces the
    // value. Data with inner zeros is built from a pointer and a length, because the pointer alone
    // would stop at the first zero: "a\0b" with length 3 keeps three bytes. The literal
    // "Gr\xf6\xdf" "e" is split because a hex escape swallows following hex digits and would
    // otherwise read as \xdfe. Callers compare by position, so the order is part of the table.
    static const std::vector<ValueCase> cases = {
        {"Text", REG_SZ, Sz("C:\\TARVIC\\")},
        {"Empty text", REG_SZ, Sz("")},
        {"No terminator", REG_SZ, "abc"},
        {"Zero bytes", REG_SZ, ""},
        {"Inner zero", REG_SZ, Sz(std::string("a\0b", 3))},
        {"Quotes \"and\" \\", REG_SZ, Sz("say \"hi\" \\ \t\r\n")},
        {"Code page", REG_SZ, Sz("Gr\xf6\xdf" "e \x80 \xff")},
        {"Expand", REG_EXPAND_SZ, Sz("%WINDOWS%\\TV.INI")},
        {"Number", REG_DWORD, Bytes({0x1f, 0, 0, 0})},
        {"Top bit", REG_DWORD, Bytes({0xff, 0xff, 0xff, 0xff})},
        {"Short dword", REG_DWORD, Bytes({1, 2})},
        {"Binary", REG_BINARY, Bytes({0x0a, 0x0b, 0x01, 0x00, 0xff})},
        {"Empty binary", REG_BINARY, ""},
        {"List", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
        {"Empty list", REG_MULTI_SZ, std::string("\0", 1)},
        {"List with hole", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6)},
        {"Unterminated list", REG_MULTI_SZ, std::string("a\0b", 3)},
        {"None", REG_NONE, ""},
        {"None with data", REG_NONE, Bytes({1, 2, 3})},
        {"Quad", REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0x80})},
        {"Big endian", REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 7})},
        {"Odd type", 0x12345678, "x"},
        {"", REG_SZ, Sz("the default value")},
        {"[name] = @ %20", REG_SZ, Sz("odd name")},
        {"Name \x01\xe9", REG_BINARY, Bytes({0})},
    };
    return cases;
}

// Shared by the writing process and its child. An ASSERT in here leaves just this function, not
// the calling test, so a caller that needs the outcome has to ask gtest for it, as the child does
// with HasFailure.
void ExpectAllValues(HKEY key) {
    for (const ValueCase& c : ValueCases()) {
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        std::string data(size, '\0');
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
}

// The values are checked twice: in the process that wrote them, where memory could answer, and in
// a child that has to get them from the hive file.
TEST_F(Registry, EveryValueTypeRoundTripsThroughTheFile) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tarvic\\Round trip \xe9 [%]");
    for (const ValueCase& c : ValueCases()) ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    ExpectAllValues(key);
    RegCloseKey(key);

    // A fresh process knows only the file.
    EXPECT_EQ(tvtest::RunInChild([] {
                  // The path differs in case from the one created, also in the accented letter:
                  // \xc9 is the capital of \xe9. The lookup therefore has to fold letters above
                  // ASCII too. Exit code 2 means the key was not found, 1 that a value differed.
                  HKEY k = nullptr;
                  if (RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TARVIC\\round TRIP \xc9 [%]", 0, KEY_READ, &k)) {
                      return 2;
                  }
                  ExpectAllValues(k);
                  return ::testing::Test::HasFailure() ? 1 : 0;
              }),
              0);
    EXPECT_TRUE(reports_.empty());
}

// Works on RegNode trees in memory, without files or handles, so a failure here points at the text
// format and not at storage.
TEST_F(Registry, TextFormatKeepsEveryByte) {
    RegNode root;
    RegNode& key = root.AddChild("Key \x7f%]\xff");
    key.keyClass = "class \"x\"";
    // The reference from AddChild is used up before another child is added to root, so the test
    // does not depend on it staying valid.
    for (const ValueCase& c : ValueCases()) key.SetValue(c.name, c.type, c.data);
    root.SetValue("", REG_SZ, Sz("root default"));
    root.AddChild("Empty").AddChild("Deeper");

    const std::string text = SerializeHive(root);
    RegNode back;
    std::string error;
    ASSERT_TRUE(ParseHive(text, back, error)) << error << "\n" << text;
    // Serializing the parsed tree must give the same text again, which also catches a change of
    // order that lookups by name would not show.
    EXPECT_EQ(SerializeHive(back), text);
    const RegNode* k = back.Child("KEY \x7f%]\x9f");  // y diaeresis folds to its capital
    ASSERT_NE(k, nullptr);
    // Matching ignores case, but the stored name keeps the spelling it was given, here with \xff
    // and not its capital.
    EXPECT_EQ(k->name, "Key \x7f%]\xff");
    EXPECT_EQ(k->keyClass, "class \"x\"");
    // Has to be an ASSERT: the loop below uses the same index for both lists and would run past
    // the shorter one.
    ASSERT_EQ(k->values.size(), ValueCases().size());
    for (std::size_t i = 0; i < k->values.size(); ++i) {
        EXPECT_EQ(k->values[i].name, ValueCases()[i].name);
        EXPECT_EQ(k->values[i].type, ValueCases()[i].type);
        EXPECT_EQ(k->values[i].data, ValueCases()[i].data) << ValueCases()[i].name;
    }
    ASSERT_NE(back.Child("empty"), nullptr);
    EXPECT_NE(back.Child("empty")->Child("DEEPER"), nullptr);
}

// Covers the freedom a person editing the file has: mixed line ends, comments, blank lines,
// indentation, spaces around the equals sign and around commas, and hex digits in either case.
TEST_F(Registry, HandWrittenFileReads) {
    const std::string text =
        "TARVIC-REGISTRY 1\r\n"
        "; a comment\n"
        "\n"
        "[Software\\Tarvic\\TCPIP]\n"
        "\"Path\"=sz \"C:\\\\TARVIC\\\\\"\n"
        "  \"Count\" = dword 0x0000001F\n"
        "@=multi \"a\" \"b\"\n"
        "\"Raw\"=binary hex: 01 , 02,ff\n";
    RegNode root;
    std::string error;
    ASSERT_TRUE(ParseHive(text, root, error)) << error;
    // The text has one section line for the full path, so Software and Tarvic exist here just
    // because the parser made the keys in between.
    const RegNode* k = root.Child("software");
    ASSERT_NE(k, nullptr);
    k = k->Child("tarvic") ? k->Child("tarvic")->Child("tcpip") : nullptr;
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->FindValue("PATH"), nullptr);
    EXPECT_EQ(k->FindValue("PATH")->data, Sz("C:\\TARVIC\\"));
    // A dword is stored as four bytes with the lowest first, so 0x0000001F becomes 1f 00 00 00.
    EXPECT_EQ(k->FindValue("count")->data, Bytes({0x1f, 0, 0, 0}));
    // The @ entry is the value with the empty name. A multi list gives each string its zero and
    // adds a closing one: "a" and "b" become a, 0, b, 0, 0, which is 5 bytes.
    EXPECT_EQ(k->FindValue("")->data, std::string("a\0b\0\0", 5));
    EXPECT_EQ(k->FindValue("Raw")->data, Bytes({1, 2, 0xff}));
}

TEST_F(Registry, DamagedTextIsRejectedWithItsLine) {
    // Apart from the first, the texts have a good header, so it is the later line that must be
    // refused. The numbers sit outside the range of 32 bits: 0x100000000 is one more than the
    // largest dword. A doubled backslash makes an empty path component, and %5c would put a
    // backslash inside a key name, where it could not be told from a separator.
    const char* damaged[] = {
        "garbage",
        "TARVIC-REGISTRY 1\n\"v\"=sz \"x\"\n",                // value outside a key
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=sz \"x\n",             // open quote
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=dword 0x100000000\n",  // too big
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=binary hex:0g\n",
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=binary \"text\"\n",
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=what \"x\"\n",
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=sz \"x\" trailing\n",
        "TARVIC-REGISTRY 1\n[a\\\\b]\n",
        "TARVIC-REGISTRY 1\n[a%5cb]\n",
        "TARVIC-REGISTRY 1\n[a%5cb\\c]\n",  // an escaped backslash in a middle component
        "TARVIC-REGISTRY 1\n[a%4]\n",
        "TARVIC-REGISTRY 1\n[a\n",
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=type(99999999999) hex:\n",
        "TARVIC-REGISTRY 1\n[a]\n\"v\"=sz \"\\q\"\n",
    };
    // Starts with one component and adds kMaxKeyDepth more, so the path is exactly one deeper than
    // the limit.
    std::string deep = "TARVIC-REGISTRY 1\n[k";
    for (std::size_t i = 0; i < kMaxKeyDepth; ++i) deep += "\\k";
    deep += "]\n";
    std::vector<std::string> texts(std::begin(damaged), std::end(damaged));
    texts.push_back(deep);
    for (const std::string& text : texts) {
        RegNode root;
        std::string error;
        EXPECT_FALSE(ParseHive(text, root, error)) << text;
        // The message has to name a line so that a person can find the spot in the file.
        EXPECT_NE(error.find("line "), std::string::npos) << text;
        // Several of the texts have a valid [a] before the bad line. The caller's tree must still
        // be empty, so a failed parse hands over nothing instead of half a hive.
        EXPECT_TRUE(root.subkeys.empty());
    }
}

TEST_F(Registry, QueryBufferRules) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP");
    ASSERT_EQ(Set(key, "Path", REG_SZ, Sz("C:\\TARVIC")), ERROR_SUCCESS);  // 10 bytes
    // withBuffer false means a null data pointer, and then the incoming size does not matter: 3 is
    // accepted although the value has 10 bytes. With a buffer, 9 is one byte short and 10 just
    // fits. The size comes back as 10 in each case, so a caller can allocate from a failed call.
    struct Case {
        bool withBuffer;
        DWORD size;
        LONG rc;
        DWORD sizeAfter;
        const char* contents;
    } cases[] = {
        {false, 0, ERROR_SUCCESS, 10, "untouched"},
        {false, 3, ERROR_SUCCESS, 10, "untouched"},
        {true, 0, ERROR_MORE_DATA, 10, "untouched"},
        {true, 9, ERROR_MORE_DATA, 10, "untouched"},
        {true, 10, ERROR_SUCCESS, 10, "C:\\TARVIC"},
        {true, 64, ERROR_SUCCESS, 10, "C:\\TARVIC"},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so that a partial copy by a failing call would show up in the
        // comparison with "untouched".
        char buffer[64] = "untouched";
        DWORD size = c.size, type = 0;
        BYTE* data = c.withBuffer ? reinterpret_cast<BYTE*>(buffer) : nullptr;
        EXPECT_EQ(RegQueryValueExA(key, "path", nullptr, &type, data, &size),
                  c.rc)
            << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.size;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_STREQ(buffer, c.contents) << c.size;
    }
    BYTE b[4];
    // A buffer without a size is refused, since the call could not know how much room there is.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
    DWORD reserved = 0, size = 0;
    // The reserved argument must be null; pointing it at a zero is refused as well.
    EXPECT_EQ(RegQueryValueExA(key, "Path", &reserved, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The type alone may be asked for.
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    RegCloseKey(key);
}

TEST_F(Registry, DefaultValueByNullOrEmptyName) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\Apps\\One");
    // A null name and an empty one mean the same value, so each spelling is written once and read
    // back through the other.
    EXPECT_EQ(Set(key, nullptr, REG_SZ, Sz("literal path")), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, "").second, Sz("literal path"));
    EXPECT_EQ(Set(key, "", REG_SZ, Sz("changed")), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, nullptr).second, Sz("changed"));

    // The old forms work on the default value of a subkey.
    EXPECT_EQ(RegSetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\Apps\\Two\\Version", REG_SZ, "2.00", 0),
              ERROR_SUCCESS);
    char text[16];
    // In the old form the size is a signed LONG. It counts the terminator: "2.00" gives 5. The
    // length passed when setting was 0, so the stored size comes from the text itself.
    LONG size = sizeof text;
    EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "software\\tarvic\\apps\\two\\version", text, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "2.00");
    EXPECT_EQ(size, 5);
    // Two bytes are too few; the call fails and puts the needed 5 into size.
    size = 2;
    EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "software\\tarvic\\apps\\two\\version", text, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5);
    // A key without a default value reads as the empty text.
    size = sizeof text;
    // Two exists because setting Two\Version created it on the way, but it has no default value.
    // The result is still success, with size 1 for the lone terminator. Three was never made, and
    // that is the case which reports an error.
    EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "software\\tarvic\\apps\\two", text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 1);
    EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "software\\tarvic\\apps\\three", text, &size),
              ERROR_FILE_NOT_FOUND);
    // The old setter takes text, so REG_DWORD is refused.
    EXPECT_EQ(RegSetValueA(key, nullptr, REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(Registry, CreateReportsDispositionAndKeepsCase) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // The trailing backslash is accepted and adds no empty component: the second call, without it
    // and in another case, opens the same key.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // Handles must fit in 32 bits even where pointers are wider, so a caller that keeps one in a
    // 32-bit integer loses nothing.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(key), 0xffffffffu);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TARVIC\\tcpip", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software", 0, KEY_READ, &software), ERROR_SUCCESS);
    char name[32];
    // On entry the count is the buffer size including room for the zero, on return the length
    // without it, so "Tarvic" gives 6. The name has the case of its first creation, although the
    // key was opened as TARVIC later.
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(software, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Tarvic");
    EXPECT_EQ(cch, 6u);
    RegCloseKey(software);

    const std::string longName(256, 'k');
    // path may point into longName, which therefore has to live as long as the table.
    struct BadPath {
        const char* path;
        LONG rc;
    } bad[] = {
        {"\\Software", ERROR_BAD_PATHNAME},
        {"Software\\\\Tarvic", ERROR_BAD_PATHNAME},
        {longName.c_str(), ERROR_INVALID_PARAMETER},
    };
    for (const BadPath& b : bad) {
        // Starts from a value that is not null, so finding null afterwards proves that the failing
        // call cleared the output itself.
        key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, b.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  b.rc);
        EXPECT_EQ(key, nullptr);
    }
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
}

// With a null or empty path the old forms return the handle they were given and not a new one.
// Nothing extra has to be closed then, unlike after the calls with a real path below.
TEST_F(Registry, OldFormsGiveBackTheGivenHandleForAnEmptyPath) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_CURRENT_USER);
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "", &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tarvic\\Generic", &key), ERROR_SUCCESS);
    EXPECT_EQ(Set(key, "SilentSave", REG_SZ, Sz("0")), ERROR_SUCCESS);
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Tarvic\\Generic", &again), ERROR_SUCCESS);
    EXPECT_EQ(Get(again, "silentsave").second, Sz("0"));
    RegCloseKey(again);
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationOrderAndIndices) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum");
    // The keys are created in an order that differs from the expected one. The underscore (0x5f)
    // lies above Z (0x5a) but below a (0x61), so _under comes last just when names are compared in
    // upper case.
    for (const char* name : {"gamma", "Alpha", "beta", "_under", "Beta2"}) RegCloseKey(Create(key, name));
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        LONG rc = RegEnumKeyA(key, i, name, sizeof name);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.push_back(name);
    }
    // By name without regard to case, as upper-cased names sort.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Beta2", "gamma", "_under"}));
    // Index 1 is "beta", four letters and a zero. A buffer of 4 is therefore one too small, and 5
    // is enough.
    EXPECT_EQ(RegEnumKeyA(key, 1, name, 4), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(key, 1, name, 5), ERROR_SUCCESS);

    // Values keep the order they were made in; setting one again keeps its place.
    for (const char* v : {"zeta", "Eta", "theta"}) ASSERT_EQ(Set(key, v, REG_SZ, Sz(v)), ERROR_SUCCESS);
    // Finds the value made as "Eta". Type and data are replaced, while the old spelling and the
    // position stay, hence "Eta:4:4" in the middle of the list.
    ASSERT_EQ(Set(key, "ETA", REG_DWORD, Bytes({5, 0, 0, 0})), ERROR_SUCCESS);
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        char vname[16];
        // Set again in every round, because the call overwrites the count with the length of the
        // name it found; a longer name after a short one would not fit otherwise.
        DWORD cch = sizeof vname, type = 0, size = 0;
        LONG rc = RegEnumValueA(key, i, vname, &cch, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(cch, std::strlen(vname));
        values.push_back(std::string(vname) + ":" + std::to_string(type) + ":" + std::to_string(size));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"zeta:1:5", "Eta:4:4", "theta:1:6"}));

    char vname[8];
    // Four characters cannot hold "zeta" with its zero, so the first call fails on the name. It
    // must leave size at 2, or the second call would not fail on the data. That second failure
    // sets size to 5, and the third call uses it as it is.
    DWORD cch = 4, size = 2, type = 0;
    BYTE data[8];
    EXPECT_EQ(RegEnumValueA(key, 0, vname, &cch, nullptr, &type, data, &size), ERROR_MORE_DATA);  // name too small
    cch = sizeof vname;
    EXPECT_EQ(RegEnumValueA(key, 0, vname, &cch, nullptr, &type, data, &size), ERROR_MORE_DATA);  // data too small
    EXPECT_EQ(size, 5u);
    cch = sizeof vname;
    EXPECT_EQ(RegEnumValueA(key, 0, vname, &cch, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "zeta");

    ASSERT_EQ(RegDeleteValueA(key, "zeta"), ERROR_SUCCESS);
    cch = sizeof vname;
    // After "zeta" is deleted the later values move down, so index 0 is now "Eta". A caller that
    // deletes while it enumerates has to allow for this. Type, data and size may be left out
    // together.
    EXPECT_EQ(RegEnumValueA(key, 0, vname, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(vname, "Eta");

    // Name lengths are counted without a terminator, data sizes with all their bytes. With "zeta"
    // gone, "theta" is the longest name at 5, and its text with the zero is the largest data at 6,
    // ahead of the four bytes of "Eta".
    DWORD subkeys = 0, maxSub = 0, valuesCount = 0, maxName = 0, maxData = 0;
    FILETIME when{};
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &valuesCount, &maxName,
                               &maxData, nullptr, &when),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 5u);
    EXPECT_EQ(maxSub, 6u);  // "_under"
    EXPECT_EQ(valuesCount, 2u);
    EXPECT_EQ(maxName, 5u);  // "theta"
    EXPECT_EQ(maxData, 6u);
    // FILETIME counts steps of 100 ns from 1601, so a present-day time has a high half that is not
    // zero.
    EXPECT_NE(when.dwHighDateTime, 0u);
    RegCloseKey(key);
}

TEST_F(Registry, ClassesAreReportedByEnumerationAndInfo) {
    HKEY key = nullptr;
    // A writable array, because the class parameter is not a pointer to const.
    char cls[] = "Tarvic class";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\WithClass", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    char buffer[32];
    DWORD cch = sizeof buffer, maxClass = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, buffer, &cch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "Tarvic class");
    EXPECT_EQ(cch, 12u);
    RegCloseKey(key);
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    // Asked of the parent: the longest class is that of the keys below it, not its own, and is
    // counted without the zero.
    ASSERT_EQ(RegQueryInfoKeyA(software, nullptr, nullptr, nullptr, nullptr, nullptr, &maxClass, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(maxClass, 12u);
    char name[32];
    DWORD nameCch = sizeof name;
    // Room for 5 characters is too little for the 12 of the class. nameCch is not reset before the
    // second attempt, so the failing call must leave it large enough for "WithClass" and its zero.
    cch = 5;
    EXPECT_EQ(RegEnumKeyExA(software, 0, name, &nameCch, nullptr, buffer, &cch, nullptr), ERROR_MORE_DATA);
    cch = sizeof buffer;
    EXPECT_EQ(RegEnumKeyExA(software, 0, name, &nameCch, nullptr, buffer, &cch, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "Tarvic class");
    RegCloseKey(software);
}

// Walks one key through its life: refused while it has a subkey, deleted while a handle is open,
// made again under the same name. The steps build on each other, so their order matters.
TEST_F(Registry, DeleteRules) {
    HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Del\\Parent");
    RegCloseKey(Create(parent, "Child"));
    HKEY del = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_ALL_ACCESS, &del), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyA(del, "Parent"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyA(del, "Missing"), ERROR_FILE_NOT_FOUND);
    // A null name is a bad argument, while an empty one means the key of the handle itself; for a
    // predefined key that is denied.
    EXPECT_EQ(RegDeleteKeyA(del, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    // The name may be a path, and it is matched without regard to case. Removing Child is also
    // what lets Parent be deleted further down.
    EXPECT_EQ(RegDeleteKeyA(del, "parent\\CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(del, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(parent, "none"), ERROR_FILE_NOT_FOUND);

    // The open handle outlives its key, and a new key of the same name is not it.
    ASSERT_EQ(Set(parent, "v", REG_SZ, Sz("x")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(del, "Parent"), ERROR_SUCCESS);
    // Reading, writing, enumerating and creating below the key report the deletion with a code of
    // its own, not as a missing value or an invalid handle.
    EXPECT_EQ(Get(parent, "v").first, ERROR_KEY_DELETED);
    EXPECT_EQ(Set(parent, "v", REG_SZ, Sz("y")), ERROR_KEY_DELETED);
    HKEY again = Create(del, "Parent");
    EXPECT_EQ(Get(parent, "v").first, ERROR_KEY_DELETED);
    char name[8];
    EXPECT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), ERROR_KEY_DELETED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
    // The handle still has to be closed although its key is gone. That works once; afterwards the
    // number is no longer a handle.
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);

    // A handle may delete its own key once it has no subkeys.
    EXPECT_EQ(RegDeleteKeyA(again, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(again), ERROR_KEY_DELETED);
    RegCloseKey(again);
    EXPECT_EQ(RegOpenKeyExA(del, "Parent", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    RegCloseKey(del);
}

// Deletes a key with everything below it the way installers do: the first
// subkey again and again, each pass removing the one it found.
LONG DeleteTreeByFirstIndex(HKEY root, const std::string& path) {
    // Index 0 is asked for again after each deletion because the remaining keys move down. The
    // break is needed: if a subkey cannot be deleted, index 0 would return the same name forever.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char name[261];
        while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS) {
            if (DeleteTreeByFirstIndex(key, name) != ERROR_SUCCESS) break;
        }
        RegCloseKey(key);
    }
    // Runs also when the key could not be opened, so the caller gets the deletion's own error
    // code.
    return RegDeleteKeyA(root, path.c_str());
}

// The other way round: from the last index down to the first.
LONG DeleteTreeFromLastIndex(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key)) return rc;
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    // The unsigned counter is compared before it is lowered, so a count of 3 visits 2, 1 and 0 and
    // a count of 0 visits nothing. Going downwards keeps the indices still to come valid, as a
    // deletion shifts just the keys after it. A subkey that fails is passed over; the final
    // deletion then fails because the key still has one.
    for (DWORD i = count; i-- > 0;) {
        char name[261];
        if (RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS) DeleteTreeFromLastIndex(key, name);
    }
    RegCloseKey(key);
    return RegDeleteKeyA(root, path.c_str());
}

TEST_F(Registry, KeyTreesDeleteTheWayCallersWalkThem) {
    // The same tree is built for both walkers. The second round can start from nothing because the
    // first one has to remove it completely.
    for (auto erase : {DeleteTreeByFirstIndex, DeleteTreeFromLastIndex}) {
        for (const char* path : {"Software\\App\\Pages\\1\\Files\\a", "Software\\App\\Pages\\1\\Files\\b",
                                 "Software\\App\\Pages\\2", "Software\\App\\CallNow\\Support Servers\\x"}) {
            HKEY key = Create(HKEY_LOCAL_MACHINE, path);
            ASSERT_EQ(Set(key, "v", REG_SZ, Sz(path)), ERROR_SUCCESS);
            RegCloseKey(key);
        }
        EXPECT_EQ(erase(HKEY_LOCAL_MACHINE, "Software\\App"), ERROR_SUCCESS);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\App", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
        char name[16];
        // The deletion stops at App: Software, made on the way, remains and is empty.
        EXPECT_EQ(RegEnumKeyA(key, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
        RegCloseKey(key);
    }
}

TEST_F(Registry, AccessRightsOfTheHandleAreChecked) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Access"));
    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Access", 0, KEY_READ, &read), ERROR_SUCCESS);
    // Rights belong to the handle and are fixed when it is opened. The same key can be written
    // through another handle below.
    EXPECT_EQ(Set(read, "v", REG_SZ, Sz("x")), ERROR_ACCESS_DENIED);
    // The value does not exist yet, so the missing right is reported ahead of the missing value.
    EXPECT_EQ(RegDeleteValueA(read, "v"), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(read, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(read, ""), ERROR_ACCESS_DENIED);
    HKEY write = nullptr;
    // Opened with the right to set values and no other: writing works, while reading back and
    // enumerating through this handle are denied.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Access", 0, KEY_SET_VALUE, &write), ERROR_SUCCESS);
    EXPECT_EQ(Set(write, "v", REG_SZ, Sz("x")), ERROR_SUCCESS);
    EXPECT_EQ(Get(write, "v").first, ERROR_ACCESS_DENIED);
    // The handle opened earlier sees what was written through the other one, so handles hold no
    // copy of the values.
    EXPECT_EQ(Get(read, "v").second, Sz("x"));
    char name[8];
    EXPECT_EQ(RegEnumKeyA(write, 0, name, sizeof name), ERROR_ACCESS_DENIED);
    RegCloseKey(read);
    RegCloseKey(write);
}

TEST_F(Registry, PredefinedKeysAndHives) {
    // Classes are the machine's Software\Classes.
    HKEY cls = Create(HKEY_CLASSES_ROOT, "CLSID\\{1}");
    ASSERT_EQ(Set(cls, nullptr, REG_SZ, Sz("Control")), ERROR_SUCCESS);
    RegCloseKey(cls);
    HKEY machine = nullptr;
    // Reaches the key just made through the classes root by its machine path, in another case. It
    // is one key and not a copy, and it is stored in machine.reg.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\clsid\\{1}", 0, KEY_READ, &machine),
              ERROR_SUCCESS);
    EXPECT_EQ(Get(machine, nullptr).second, Sz("Control"));
    RegCloseKey(machine);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/machine.reg"));

    // The user's keys are not the machine's, nor those of HKEY_USERS.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    RegCloseKey(Create(HKEY_USERS, ".Default\\Software\\Tarvic\\TCPIP"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/users.reg"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/user.reg"));

    // Predefined keys may come sign-extended, as from a 32-bit LONG.
    HKEY extended = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001u)));
    // On a 64-bit build the sign extension fills the upper half with ones, giving
    // 0xffffffff80000001. It must still mean the current user: Software\Tarvic was created there
    // and not under the machine.
    EXPECT_EQ(RegOpenKeyExA(extended, "Software\\Tarvic", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Closing a predefined key succeeds, so callers need not treat it apart from handles they
    // opened.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);

    // An empty classes root enumerates nothing and is not written by reads.
    std::filesystem::remove_all(dir_);
    // The files vanished while the process was running, and the keys made before must not show up
    // from memory. The classes root has no key behind it at this point, yet the answer is an end
    // of list and not an error.
    char name[8];
    EXPECT_EQ(RegEnumKeyA(HKEY_CLASSES_ROOT, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/machine.reg"));
}

TEST_F(Registry, ValuesSurviveAProcessRestart) {
    ASSERT_EQ(tvtest::RunInChild([] {
                  HKEY key = nullptr;
                  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP", &key)) return 1;
                  // An array and not a pointer, so that sizeof gives the text length with its
                  // zero.
                  const char path[] = "C:\\TARVIC\\TELNET.CFG";
                  if (RegSetValueExA(key, "Telnet", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path)) {
                      return 2;
                  }
                  // A failed close also makes the exit code nonzero and so reaches the parent.
                  return static_cast<int>(RegCloseKey(key));
              }),
              0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, "TELNET").second, Sz("C:\\TARVIC\\TELNET.CFG"));
    ASSERT_EQ(Set(key, "Count", REG_DWORD, Bytes({42, 0, 0, 0})), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(tvtest::RunInChild([] {
                  HKEY k = nullptr;
                  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP", 0, KEY_READ, &k)) return 1;
                  // Reading four stored bytes straight into a DWORD gives 42 because a
                  // little-endian machine has the same byte order as the stored value.
                  DWORD value = 0, size = sizeof value, type = 0;
                  LONG rc = RegQueryValueExA(k, "count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
                  RegCloseKey(k);
                  return rc == ERROR_SUCCESS && type == REG_DWORD && value == 42 ? 0 : 2;
              }),
              0);
}

TEST_F(Registry, OpenHandlesSeeOtherProcessesChanges) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Shared");
    ASSERT_EQ(Set(key, "v", REG_SZ, Sz("before")), ERROR_SUCCESS);
    // Reads once before the child writes, so the process has already seen the old state; the read
    // after the child must notice that the file has changed.
    EXPECT_EQ(Get(key, "v").second, Sz("before"));
    ASSERT_EQ(tvtest::RunInChild([] {
                  HKEY k = nullptr;
                  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_ALL_ACCESS, &k)) return 1;
                  const char text[] = "after, and longer";
                  LONG rc = RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
                  RegCloseKey(k);
                  return static_cast<int>(rc);
              }),
              0);
    EXPECT_EQ(Get(key, "v").second, Sz("after, and longer"));

    // A key deleted by another process is gone for this one's handle too.
    ASSERT_EQ(tvtest::RunInChild([] { return static_cast<int>(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Shared")); }),
              0);
    // The handle was opened before the deletion and is still valid as a handle. It reports the
    // deleted key, just as after a deletion in the same process.
    EXPECT_EQ(Get(key, "v").first, ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(Registry, TwoProcessesWritingAtOnceKeepBothChanges) {
    constexpr int kValues = 25;
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Busy"));
    // Returns a closure with an exit code: 1 for opening, 2 for setting a value, 3 for making a
    // subkey. The tag keeps the names apart, a0 to a24 and b0 to b24, so a missing one shows whose
    // change was overwritten.
    auto writer = [](char tag) {
        return [tag] {
            HKEY key = nullptr;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Busy", 0, KEY_ALL_ACCESS, &key)) return 1;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = std::string(1, tag) + std::to_string(i);
                // Each writer also makes keys of its own, so both kinds of change interleave.
                if (RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                   static_cast<DWORD>(name.size() + 1))) {
                    return 2;
                }
                HKEY sub = nullptr;
                if (RegCreateKeyA(key, name.c_str(), &sub)) return 3;
                RegCloseKey(sub);
            }
            RegCloseKey(key);
            return 0;
        };
    };
    // Both writers run at the same time in children of one child.
    EXPECT_EQ(tvtest::RunInChild([&] {
                  pid_t other = fork();
                  // Leaves with _exit so that the forked copy does not run on into the rest of the
                  // test or the exit handlers it inherited.
                  if (other == 0) _exit(writer('b')());
                  int mine = writer('a')();
                  int status = 0;
                  // Waiting here keeps the outer process from counting before both writers are
                  // done.
                  waitpid(other, &status, 0);
                  // This writer's own failure comes first, then the other's exit code; 9 stands
                  // for the other one having ended without a normal exit, for example by a signal.
                  return mine ? mine : WIFEXITED(status) ? WEXITSTATUS(status) : 9;
              }),
              0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Busy", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0, subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Two writers with 25 values each give 50, and the same number of subkeys. A lost update from
    // one process saving over the other's state would lower one of the counts.
    EXPECT_EQ(values, 2u * kValues);
    EXPECT_EQ(subkeys, 2u * kValues);
    for (char tag : {'a', 'b'}) {
        for (int i = 0; i < kValues; ++i) {
            const std::string name = std::string(1, tag) + std::to_string(i);
            EXPECT_EQ(Get(key, name.c_str()).second, Sz(name));
        }
    }
    RegCloseKey(key);
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        // Just the user hive was touched, so its file and its lock file are the names allowed
        // here.
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(file == "user.reg" || file == "user.reg.lock") << file;
    }
}

TEST_F(Registry, ThreadsWritingAtOnceKeepEveryChange) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Threads");
    // Both threads share one handle, so this covers concurrent use of the handle as well as of the
    // hive behind it.
    auto writer = [key](char tag) {
        for (int i = 0; i < 20; ++i) {
            const std::string name = std::string(1, tag) + std::to_string(i);
            EXPECT_EQ(Set(key, name.c_str(), REG_SZ, Sz(name)), ERROR_SUCCESS);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    DWORD values = 0;
    // Has to come after both joins: 20 values from each of two threads make 40.
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 40u);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, OtherKernelHandlesAreNoKeys) {
    // A valid kernel handle of another kind must be refused and not closed as if it were a key.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(GetCurrentProcess())), ERROR_INVALID_HANDLE);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Handles");
    // A key handle is a kernel handle: closing it that way is allowed too.
    EXPECT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(key)));
    // The handle was already closed through CloseHandle, so there is nothing left for the second
    // way of closing.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ADamagedFileIsReportedReadAsEmptyAndKept) {
    const std::string damaged = "TARVIC-REGISTRY 1\n[Software]\n\"v\"=sz \"unterminated\n";
    tvtest::WriteHostFile(dir_ + "/user.reg", damaged);
    HKEY key = nullptr;
    // Software stands in the file ahead of the bad line and is still not found: the hive counts as
    // empty, not as partly read.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    char name[16];
    EXPECT_EQ(RegEnumKeyA(HKEY_CURRENT_USER, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(reports_.size(), 1u);  // once, not on every read
    EXPECT_NE(reports_[0].find("user.reg is damaged (line 3"), std::string::npos) << reports_[0];

    key = Create(HKEY_CURRENT_USER, "Software\\New");
    // Creating and setting are two writes, but the damaged file is put aside and reported once,
    // which makes two reports in total.
    ASSERT_EQ(Set(key, "fresh", REG_SZ, Sz("yes")), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(tvtest::ReadHostFile(dir_ + "/user.reg.damaged"), damaged);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_NE(reports_[1].find("user.reg.damaged"), std::string::npos);
    // The file written in its place must parse on its own, without remains of the damaged text.
    RegNode root;
    std::string error;
    ASSERT_TRUE(ParseHive(tvtest::ReadHostFile(dir_ + "/user.reg"), root, error)) << error;

    // A second damaged file does not replace the first copy.
    tvtest::WriteHostFile(dir_ + "/user.reg", "\x01\x02 binary junk");
    // Sets a value directly on the predefined key, without opening anything. The new junk replaced
    // a good file behind the process, so this write has to notice it and pick a free name,
    // .damaged.1, because .damaged is taken.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "top", REG_SZ, Sz("level")), ERROR_SUCCESS);
    EXPECT_EQ(tvtest::ReadHostFile(dir_ + "/user.reg.damaged"), damaged);
    EXPECT_EQ(tvtest::ReadHostFile(dir_ + "/user.reg.damaged.1"), "\x01\x02 binary junk");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "top").second, Sz("level"));
}

TEST_F(Registry, EmptyFileIsAnEmptyHive) {
    // A file of length zero has no header line but does not count as damaged: it reads as empty
    // and nothing is reported.
    tvtest::WriteHostFile(dir_ + "/user.reg", "");
    char name[8];
    EXPECT_EQ(RegEnumKeyA(HKEY_CURRENT_USER, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(Registry, FolderFollowsTheEnvironment) {
    unsetenv("TARVIC_REGISTRY_DIR");
    // Without the variable the folder falls back to the user's configuration directory.
    // XDG_CONFIG_HOME has to be set when this runs, as a string cannot be built from a null
    // pointer.
    EXPECT_EQ(RegistryDir(), std::string(getenv("XDG_CONFIG_HOME")) + "/tarvic");
    setenv("TARVIC_REGISTRY_DIR", dir_.c_str(), 1);
    // The result follows the variable at once, so the folder is looked up again and not remembered
    // from an earlier call.
    EXPECT_EQ(RegistryDir(), dir_);
}

}  // namespace

TEST_F(Registry, BatchWritesEachHiveOnceAtItsEnd) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Batch");
    // Batches nest: two begins need two ends, and just the outermost end writes. The first
    // TvRegEndBatch below must therefore leave the files as they were.
    TvRegBeginBatch();
    TvRegBeginBatch();
    for (int i = 0; i < 100; ++i) {
        const std::string name = "v" + std::to_string(i);
        ASSERT_EQ(Set(key, name.c_str(), REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);
    }
    HKEY user = Create(HKEY_CURRENT_USER, "Software\\Batched");
    EXPECT_TRUE(TvRegEndBatch());
    // machine.reg exists already, because the key was created before the batch; what must be
    // absent is the content. user.reg has not been written at all, so there the file itself must
    // be missing.
    EXPECT_EQ(tvtest::ReadHostFile(dir_ + "/machine.reg").find("v99"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/user.reg"));
    // The thread that holds the batch reads its own changes before they are in the file.
    EXPECT_EQ(Get(key, "v99").first, ERROR_SUCCESS);

    // Other threads wait for the batch.
    std::atomic<bool> opened{false};
    std::thread other([&] {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Batch", 0, KEY_READ, &k) == ERROR_SUCCESS) RegCloseKey(k);
        opened = true;
    });
    // Gives the other thread time to reach its open call. A slow start cannot fail the check that
    // follows, since opened stays false for as long as the batch holds the thread back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(TvRegEndBatch());
    // Must come after the outer end: joining while the batch is open would wait for a thread that
    // is itself waiting for the batch.
    other.join();
    EXPECT_TRUE(opened);
    // Both hives changed during the batch, and the one outer end has to write them both.
    EXPECT_NE(tvtest::ReadHostFile(dir_ + "/machine.reg").find("\"v99\"=sz \"x\""), std::string::npos);
    EXPECT_NE(tvtest::ReadHostFile(dir_ + "/user.reg").find("[Software\\Batched]"), std::string::npos);
    EXPECT_TRUE(TvRegEndBatch()) << "an end without a batch does nothing";
    RegCloseKey(user);
    RegCloseKey(key);
}
