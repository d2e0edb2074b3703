// Transfer requests: the mode text read into options, and the checks of a
// transfer block before it is unpacked.
#include "transfer_mode.h"

#include <tvasciiapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using tvasciiapi::ParseTransferMode;
using tvasciiapi::TransferOptions;

namespace {

// Runs one table through the parser. The answer is 0 for a good mode, -15 for a protocol it does
// not know and -16 for a known protocol with an option it refuses.
TEST(TransferMode, ProtocolsAndOptions) {
    struct Case {
        const char* mode;
        bool receive;
        int answer;
        int protocol;
        // Called for rows with answer 0 alone, so the rows that fail carry `any` as a filler.
        std::function<bool(const TransferOptions&)> check;
    };
    auto any = [](const TransferOptions&) { return true; };
    // Rows that look alike differ on purpose. "newerlonger" alone gives method 4 but 3 with
    // "newer" beside it, so one word must not be taken for the other. "includesubdir" is refused
    // for ZMODEM, YMODEM and Kermit when receiving and accepted when sending. An unknown word is
    // an error for ZMODEM and Kermit, yet plain XMODEM lets it pass. A blank may follow
    // "timeout=", but a value of 0 is refused.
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
        // Starts from a value that is no protocol, so a parser that forgets to store one is
        // noticed.
        o.protocol = -1;
        EXPECT_EQ(ParseTransferMode(c.mode, c.receive, &o, nullptr), c.answer) << c.mode;
        // With -16 the protocol is still expected in the options, because it is recognised before
        // the words after it are looked at. With -15 there is none to compare.
        if (c.answer != -15) {
            EXPECT_EQ(o.protocol, c.protocol) << c.mode;
        }
        if (c.answer == 0) {
            EXPECT_TRUE(c.check(o)) << c.mode;
        }
    }
    // A null mode gets the same answer as an unknown protocol.
    TransferOptions o;
    EXPECT_EQ(ParseTransferMode(nullptr, false, &o, nullptr), -15);
}

TEST(TransferMode, TheCallersTextIsLeftAsItWas) {
    // A writable array, so that a parser which lowercases or splits the text in place would show
    // up in the comparison.
    char text[] = "/ZMODEM Resume";
    TransferOptions o;
    ASSERT_EQ(ParseTransferMode(text, false, &o, nullptr), 0);
    EXPECT_STREQ(text, "/ZMODEM Resume");
    std::vector<std::string> lines;
    // The log callback is a lambda without captures, so it can't hold `lines`. It reaches the
    // vector through this static pointer, which has to be set before the call.
    static std::vector<std::string>* seen;
    seen = &lines;
    ASSERT_EQ(ParseTransferMode("/zmodem resume", false, &o, [](const char* l) { seen->push_back(l); }), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Transfer mode : /zmodem resume");
}

TEST(TransferBlocks, ShortOrUnterminatedBlocksAreRefused) {
    // The 64 extra bytes keep the largest size word used below, ATAPI_XFER_FIXED + 20, inside the
    // buffer.
    std::vector<unsigned char> block(ATAPI_XFER_FIXED + 64, 0);
    int handle = 0;
    // Rewrites just the leading size word. The other bytes stay from one case to the next, so the
    // letters written for the second case are still there in the third.
    auto size = [&](std::uint32_t v) { std::memcpy(block.data(), &v, 4); };
    size(ATAPI_XFER_FIXED - 1);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "short";
    // Texts that do not end inside the size word.
    size(ATAPI_XFER_FIXED);
    std::memset(block.data() + 4, 'a', 10);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "no NUL";
    // Texts that end inside but whose lengths disagree with the size word.
    size(ATAPI_XFER_FIXED + 20);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, block.data()), ATAPI_ERR_ARGUMENT) << "size word and texts disagree";
    EXPECT_EQ(ATAPIAFTFillStruct(nullptr, block.data()), ATAPI_ERR_ARGUMENT);
    EXPECT_EQ(ATAPIAFTFillStruct(&handle, nullptr), ATAPI_ERR_ARGUMENT);
    // Starting from 0, the handle shows that none of the refusals above stored anything in it.
    EXPECT_EQ(handle, 0) << "the handle is untouched";
    char mode[] = "/zmodem";
    // The mode is a valid one here, so the refusal comes from the null arguments.
    EXPECT_EQ(ATAPISendFile(nullptr, nullptr, "local", mode), ATAPI_ERR_ARGUMENT);
    // Window and mode are both null, and the answer names the protocol: receiving looks at the
    // mode before the window.
    EXPECT_EQ(ATAPIReceiveFile(nullptr, "host", "local", nullptr), ATAPI_ERR_PROTOCOL);
}

}  // namespace
