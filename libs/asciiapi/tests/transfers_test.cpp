// Transfer requests: the mode text read into options, the transfer block as
// the terminal receives it, and the checks of a block before it is unpacked.
#include "testterminal.h"
#include "transfer_mode.h"

#include <tvasciiapi.h>
#include <tvasciixfer.h>
#include <tvtoolbox.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

using atapitest::TestTerminal;
using tvasciiapi::ParseTransferMode;
using tvasciiapi::TransferOptions;

namespace {

TEST(TransferMode, ProtocolsAndOptions) {
    struct Case {
        const char* mode;
        bool receive;
        int answer;
        int protocol;
        std::function<bool(const TransferOptions&)> check;
    };
    auto any = [](const TransferOptions&) { return true; };
    const Case cases[] = {
        {"/ZMODEM resume nooverwrite", false, 0, 6,
         [](const TransferOptions& o) { return o.crashRecovery == 1 && o.overwriteMethod == 2; }},
        {"  /zmodem newerlonger newer", true, 0, 6, [](const TransferOptions& o) { return o.overwriteMethod == 3; }},
        {"/zmodem newerlonger", true, 0, 6, [](const TransferOptions& o) { return o.overwriteMethod == 4; }},
        {"/zmodem different usepath", true, 0, 6,
         [](const TransferOptions& o) { return o.overwriteMethod == 5 && o.zmodemFullPath == 1; }},
        {"/zmodem includesubdir", false, 0, 6, [](const TransferOptions& o) { return o.zmodemSubDirs == 1; }},
        {"/zmodem includesubdir", true, -16, 6, any},
        {"/zmodem bogus", false, -16, 6, any},
        {"/zmodem", false, 0, 6, [](const TransferOptions& o) { return o.overwriteMethod == 0; }},
        {"/xmodem1k g", false, 0, 4, [](const TransferOptions& o) { return o.xmodem1kG == 1; }},
        {"/xmodem1k crc", false, -16, 4, any},
        {"/xmodem crc", false, 0, 3, [](const TransferOptions& o) { return o.additiveChecksum == 0; }},
        {"/xmodem addchecksum", false, 0, 3, [](const TransferOptions& o) { return o.additiveChecksum == 1; }},
        {"/xmodem crc addchecksum", false, 0, 3, [](const TransferOptions& o) { return o.additiveChecksum == 0; }},
        {"/xmodem other", false, 0, 3, [](const TransferOptions& o) { return o.additiveChecksum == 0; }},
        {"/ascii", true, 0, 0, [](const TransferOptions& o) { return o.timeOut == 0 && o.stripLF == 0; }},
        {"/ascii timeout=", true, -16, 0, any},
        {"/ascii timeout= 0", true, -16, 0, any},
        {"/ascii striplf timeout= 30", true, 0, 0,
         [](const TransferOptions& o) { return o.timeOut == 30 && o.stripLF == 1; }},
        {"/ascii linedelay=15 includesubdir", false, 0, 0, [](const TransferOptions& o) { return o.lineDelay == 15; }},
        {"/ascii linedelay=x", false, -16, 0, any},
        {"/kermit includesubdir text", true, -16, 2, any},
        {"/kermit includesubdir text", false, 0, 2,
         [](const TransferOptions& o) { return o.isTextMode == 1 && o.kermitSubDirs == 1; }},
        {"/kermit rle 7bit", false, 0, 2,
         [](const TransferOptions& o) { return o.disableRLE == 1 && o.binaryPrefix == 1 && o.isTextMode == 0; }},
        {"/kermit nothing", false, -16, 2, any},
        {"/ymodem g usepath", true, 0, 5,
         [](const TransferOptions& o) { return o.ymodemG == 1 && o.ymodemFullPath == 1; }},
        {"/ymodem includesubdir", false, 0, 5, [](const TransferOptions& o) { return o.ymodemSubDirs == 1; }},
        {"/ymodem includesubdir", true, -16, 5, any},
        {"/bplus", false, -15, -1, any},
        {"zmodem", false, -15, -1, any},
        {"", false, -15, -1, any},
    };
    for (const Case& c : cases) {
        TransferOptions o;
        o.protocol = -1;
        EXPECT_EQ(ParseTransferMode(c.mode, c.receive, &o, nullptr), c.answer) << c.mode;
        if (c.answer != -15) {
            EXPECT_EQ(o.protocol, c.protocol) << c.mode;
        }
        if (c.answer == 0) {
            EXPECT_TRUE(c.check(o)) << c.mode;
        }
    }
    TransferOptions o;
    EXPECT_EQ(ParseTransferMode(nullptr, false, &o, nullptr), -15);
}

TEST(TransferMode, TheCallersTextIsLeftAsItWas) {
    char text[] = "/ZMODEM Resume";
    TransferOptions o;
    ASSERT_EQ(ParseTransferMode(text, false, &o, nullptr), 0);
    EXPECT_STREQ(text, "/ZMODEM Resume");
    std::vector<std::string> lines;
    static std::vector<std::string>* seen;
    seen = &lines;
    ASSERT_EQ(ParseTransferMode("/zmodem resume", false, &o, [](const char* l) { seen->push_back(l); }), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Transfer mode : /zmodem resume");
}

// Where the terminal finds each part of a transfer block: the size word, the
// two texts (both empty from this library), the protocol, then the six
// protocol blocks in their order (no B+ block).
constexpr std::size_t kProtocolAt = 6;
constexpr std::size_t kAsciiAt = 10;
constexpr std::size_t kKermitAt = kAsciiAt + 2584;
constexpr std::size_t kXmodemAt = kKermitAt + 2596;
constexpr std::size_t kXmodem1kAt = kXmodemAt + 2572;
constexpr std::size_t kYmodemAt = kXmodem1kAt + 2572;
constexpr std::size_t kZmodemAt = kYmodemAt + 2580;
constexpr std::size_t kBlockStarts[] = {kAsciiAt, kKermitAt, kXmodemAt, kXmodem1kAt, kYmodemAt, kZmodemAt};
static_assert(kZmodemAt + 2600 == ATAPI_XFER_FIXED);
// Inside every protocol block.
constexpr std::size_t kSFile = 0, kRFile = 1024, kOptions = 2568;

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); }

void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const char* text) {
    std::memcpy(&bytes[at], text, std::strlen(text));
}

TEST(TransferRequests, TheTerminalGetsTheOptionsInTheirPlaces) {
    struct Option {
        std::size_t at;  // from the start of the transfer block
        std::int32_t value;
    };
    struct Case {
        const char* mode;
        bool receive;
        std::int32_t protocol;
        std::vector<Option> options;
    };
    const Case cases[] = {
        {"/ZMODEM resume nooverwrite", false, 6, {{kZmodemAt + kOptions, 2}, {kZmodemAt + kOptions + 8, 1}}},
        {"/zmodem different usepath", true, 6, {{kZmodemAt + kOptions, 5}, {kZmodemAt + kOptions + 16, 1}}},
        {"/kermit rle 7bit", false, 2, {{kKermitAt + kOptions, 1}, {kKermitAt + kOptions + 8, 1}}},
        {"/kermit includesubdir text", false, 2, {{kKermitAt + kOptions + 4, 1}, {kKermitAt + kOptions + 12, 1}}},
        {"/ascii striplf timeout= 30", true, 0, {{kAsciiAt + kOptions, 30}, {kAsciiAt + kOptions + 8, 1}}},
        {"/ascii linedelay=15", false, 0, {{kAsciiAt + kOptions + 4, 15}}},
        {"/xmodem addchecksum", false, 3, {{kXmodemAt + kOptions, 1}}},
        {"/xmodem1k g", true, 4, {{kXmodem1kAt + kOptions, 1}}},
        {"/ymodem g usepath", true, 5, {{kYmodemAt + kOptions, 1}, {kYmodemAt + kOptions + 8, 1}}},
    };
    for (const Case& c : cases) {
        TestTerminal terminal("");
        terminal.Answer(WM_ATAPI_TRANSFER, c.receive ? ATAPI_XFER_RECEIVE : ATAPI_XFER_SEND, 1);
        // A literal: the library must not write into the caller's text.
        LPSTR mode = const_cast<LPSTR>(c.mode);
        const int result = c.receive ? ATAPIReceiveFile(terminal.window(), "host.txt", "C:\\in\\local.txt", mode)
                                     : ATAPISendFile(terminal.window(), "host.txt", "C:\\out\\local.txt", mode);
        ASSERT_EQ(result, 0) << c.mode;
        ASSERT_EQ(terminal.requests.size(), 1u) << c.mode;
        const atapitest::Request& r = terminal.requests[0];
        EXPECT_EQ(r.message, static_cast<UINT>(WM_ATAPI_TRANSFER));
        EXPECT_EQ(r.code, static_cast<WPARAM>(c.receive ? ATAPI_XFER_RECEIVE : ATAPI_XFER_SEND)) << c.mode;
        ASSERT_EQ(r.size, ATAPI_XFER_FIXED) << c.mode;

        // Everything the mode text and the local file do not set is the
        // fresh handle's zero.
        std::vector<std::uint8_t> expected(ATAPI_XFER_FIXED, 0);
        Put32(expected, 0, static_cast<std::int32_t>(ATAPI_XFER_FIXED));
        Put32(expected, kProtocolAt, c.protocol);
        for (std::size_t block : kBlockStarts)
            PutText(expected, block + (c.receive ? kRFile : kSFile),
                    c.receive ? "C:\\in\\local.txt" : "C:\\out\\local.txt");
        for (const Option& o : c.options) Put32(expected, o.at, o.value);
        ASSERT_EQ(r.bytes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (r.bytes[i] != expected[i]) {
                ADD_FAILURE() << c.mode << ": byte " << i << " is " << int(r.bytes[i]) << ", not "
                              << int(expected[i]);
                break;
            }

        // The terminal's side unpacks it into a fresh handle of its own.
        AFT_INSTANCE handle{};
        char fileName[AFT_FILENAME_SIZE] = "left over";
        handle.FileName = fileName;
        std::strcpy(handle.Directory, "left over");
        ASSERT_EQ(ATAPIAFTFillStruct(&handle, r.bytes.data()), 0) << c.mode;
        EXPECT_EQ(handle.Protocol, c.protocol);
        EXPECT_STREQ(handle.FileName, "");
        EXPECT_STREQ(handle.Directory, "");
        const auto* blocks = reinterpret_cast<const std::uint8_t*>(&handle.Ascii);
        EXPECT_EQ(std::memcmp(blocks, &r.bytes[kAsciiAt], sizeof handle.Ascii), 0) << c.mode;
        EXPECT_EQ(std::memcmp(&handle.Kermit, &r.bytes[kKermitAt], sizeof handle.Kermit), 0) << c.mode;
        EXPECT_EQ(std::memcmp(&handle.Xmodem, &r.bytes[kXmodemAt], sizeof handle.Xmodem), 0) << c.mode;
        EXPECT_EQ(std::memcmp(&handle.Xmodem1k, &r.bytes[kXmodem1kAt], sizeof handle.Xmodem1k), 0) << c.mode;
        EXPECT_EQ(std::memcmp(&handle.Ymodem, &r.bytes[kYmodemAt], sizeof handle.Ymodem), 0) << c.mode;
        EXPECT_EQ(std::memcmp(&handle.Zmodem, &r.bytes[kZmodemAt], sizeof handle.Zmodem), 0) << c.mode;
        const AFT_BPLUS_BLOCK untouched{};
        EXPECT_EQ(std::memcmp(&handle.Bplus, &untouched, sizeof untouched), 0) << "the B+ block is not carried";
    }
}

TEST(TransferRequests, ARefusingTerminalGivesMinus17AndBadModesSendNothing) {
    TestTerminal terminal("");
    char mode[] = "/zmodem resume";
    // The test terminal answers 0 unless told otherwise: not connected.
    EXPECT_EQ(ATAPISendFile(terminal.window(), "h", "l", mode), ATAPI_ERR_REFUSED);
    EXPECT_EQ(ATAPIReceiveFile(terminal.window(), "h", "l", mode), ATAPI_ERR_REFUSED);
    ASSERT_EQ(terminal.requests.size(), 2u) << "both were delivered";
    EXPECT_EQ(terminal.requests[0].code, static_cast<WPARAM>(ATAPI_XFER_SEND));
    EXPECT_EQ(terminal.requests[1].code, static_cast<WPARAM>(ATAPI_XFER_RECEIVE));
    EXPECT_STREQ(mode, "/zmodem resume");

    char unknown[] = "/bplus";
    char badOption[] = "/zmodem bogus";
    EXPECT_EQ(ATAPISendFile(terminal.window(), "h", "l", unknown), ATAPI_ERR_PROTOCOL);
    EXPECT_EQ(ATAPISendFile(terminal.window(), "h", "l", badOption), ATAPI_ERR_OPTIONS);
    EXPECT_EQ(ATAPIReceiveFile(terminal.window(), "h", "l", nullptr), ATAPI_ERR_PROTOCOL);
    EXPECT_EQ(terminal.requests.size(), 2u);

    // A window that went away cannot be reached.
    const HWND window = atapitest::PlainWindow();
    DestroyWindow(window);
    EXPECT_EQ(ATAPISendFile(window, "h", "l", mode), ATAPI_ERR_UNDELIVERED);
}

// The program folder without the transfer library: the test executable and
// every other library of the build, linked (or copied) side by side.
constexpr char kWithoutLibrary[] = "ATAPI_TEST_WITHOUT_XFER";

std::string FolderWithoutTransferLibrary() {
    namespace fs = std::filesystem;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path folder = fs::path(tvtest::SandboxDir()) / "noxfer";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(self.parent_path())) {
        const std::string name = entry.path().filename().string();
        const bool wanted = entry.path() == self || (name.ends_with(".so") && name != "libtvasciixfer.so");
        if (!wanted || !entry.is_regular_file()) continue;
        std::error_code ec;
        fs::create_hard_link(entry.path(), folder / name, ec);
        if (ec) fs::copy_file(entry.path(), folder / name, fs::copy_options::overwrite_existing);
    }
    return (folder / self.filename()).string();
}

TEST(TransferRequests, WithoutTheTransferLibraryNothingIsDelivered) {
    if (std::getenv(kWithoutLibrary)) {
        // The second process, started from the folder without the library.
        ASSERT_EQ(TVLoadLibraryById(TVLIBID_ASCIIXFER, 1, TRUE, nullptr), nullptr);
        TestTerminal terminal("");
        terminal.Answer(WM_ATAPI_TRANSFER, ATAPI_XFER_SEND, 1);
        terminal.Answer(WM_ATAPI_TRANSFER, ATAPI_XFER_RECEIVE, 1);
        char mode[] = "/zmodem";
        EXPECT_EQ(ATAPISendFile(terminal.window(), "h", "l", mode), ATAPI_ERR_UNDELIVERED);
        EXPECT_EQ(ATAPIReceiveFile(terminal.window(), "h", "l", mode), ATAPI_ERR_UNDELIVERED);
        EXPECT_TRUE(terminal.requests.empty());
        return;
    }
    const std::string program = FolderWithoutTransferLibrary();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kWithoutLibrary) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=TransferRequests.WithoutTheTransferLibraryNothingIsDelivered";
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the second process died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process's checks failed (its output is above)";
}

TEST(TransferBlocks, ShortOrUnterminatedBlocksAreRefused) {
    std::vector<unsigned char> block(ATAPI_XFER_FIXED + 64, 0);
    // A handle whose every byte is known, so any write shows.
    AFT_INSTANCE handle;
    char fileName[AFT_FILENAME_SIZE];
    std::memset(&handle, 0xAB, sizeof handle);
    std::memset(fileName, 0xCD, sizeof fileName);
    handle.FileName = fileName;
    AFT_INSTANCE before;
    std::memcpy(&before, &handle, sizeof handle);
    auto untouched = [&] {
        return std::memcmp(&before, &handle, sizeof handle) == 0 &&
               std::all_of(fileName, fileName + sizeof fileName, [](char c) { return c == '\xCD'; });
    };
    auto size = [&](std::uint32_t v) { std::memcpy(block.data(), &v, 4); };
    size(ATAPI_XFER_FIXED - 1);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "short";
    size(0);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "empty";
    // Texts that do not end inside the size word.
    size(ATAPI_XFER_FIXED);
    std::memset(block.data() + 4, 'a', 10);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "no NUL";
    // Texts that end inside but whose lengths disagree with the size word.
    size(ATAPI_XFER_FIXED + 20);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "size word and texts disagree";
    size(ATAPI_XFER_FIXED + 9);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "one short of the texts";
    EXPECT_EQ(ATAPIAFTFillStruct(nullptr, block.data()), ATAPI_ERR_ARGUMENT);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, nullptr), ATAPI_ERR_ARGUMENT);
    EXPECT_TRUE(untouched()) << "the handle is untouched";
    // The same texts with the size word they make are taken.
    size(ATAPI_XFER_FIXED + 10);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), 0);
    EXPECT_EQ(std::string(handle.FileName), "aaaaaaaaaa");
    EXPECT_STREQ(handle.Directory, "");
    char mode[] = "/zmodem";
    EXPECT_EQ(ATAPISendFile(nullptr, nullptr, "local", mode), ATAPI_ERR_ARGUMENT);
    EXPECT_EQ(ATAPIReceiveFile(nullptr, "host", "local", nullptr), ATAPI_ERR_PROTOCOL);
}

}  // namespace
