// The handle and its profile: defaults, every key written and read back,
// reset and null handles.
#include <tvasciixfer.h>

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Builds a path in the sandbox and creates nothing, so a test can also use it to name a profile
// that does not exist.
std::string Profile(const char* name) { return tvtest::SandboxDir() + "/" + name; }

// A file that cannot be opened reads as an empty text, so a check for non-empty content also
// covers a profile that was never written.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A profile that is not there is no error: reading it returns 1 and fills in the defaults. The
// file number is -1 straight after creation, before any profile is read.
TEST(AftHandle, DefaultsOnAnEmptyProfile) {
    AFT_INSTANCE* h = AFT_Create(nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->FileNumber, -1);
    EXPECT_STREQ(h->SectionName, "FileTransfer");
    ASSERT_EQ(AFT_ReadConfig(h, Profile("missing.ini").c_str(), 1), 1);
    EXPECT_EQ(h->SProtocol, 6);
    EXPECT_EQ(h->RProtocol, 6);
    EXPECT_EQ(h->AbortKey, 0);
    EXPECT_EQ(h->AbortKeyVal, 3);
    EXPECT_EQ(h->Kermit.BinaryPrefix, 1);
    for (int32_t flag : {h->Bplus.SHostInitiated, h->Bplus.RHostInitiated, h->Kermit.SHostInitiated,
                         h->Kermit.RHostInitiated, h->Zmodem.SHostInitiated, h->Zmodem.RHostInitiated})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(h->BaudRate, 19200);
    EXPECT_EQ(h->Parity, 'N');
    EXPECT_EQ(h->Bits, 8);
    EXPECT_EQ(h->StopBits, 1);
    for (AFT_PROTOCOL_BLOCK* b : h->Blocks) {
        EXPECT_STREQ(b->SFile, "");
        EXPECT_STREQ(b->RMacro, "");
    }
    // The table points into the handle's own protocol structures and does not hold copies. The
    // cast works because each of them starts with the common block of texts.
    EXPECT_EQ(h->Blocks[AFT_PROTO_ZMODEM], reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Zmodem));
    AFT_Destroy(h);
}

// The profile names the text mode but not the prefix, so the prefix is derived as its opposite:
// Yes gives 0 and No gives 1.
TEST(AftHandle, KermitBinaryPrefixFollowsTextModeWhenAbsent) {
    for (const char* text : {"Yes", "No"}) {
        std::string path = Profile("kermit.ini");
        tvtest::WriteHostFile(path, std::string("[FileTransfer]\nKermitIsTextMode=") + text + "\n");
        AFT_INSTANCE* h = AFT_Create(nullptr);
        AFT_ReadConfig(h, path.c_str(), 1);
        EXPECT_EQ(h->Kermit.BinaryPrefix, std::strcmp(text, "No") == 0 ? 1 : 0) << text;
        AFT_Destroy(h);
    }
}

// Fills one handle, writes it with a last argument of 0 and reads the file into a second handle
// with 1. Values that differ from the defaults can reach the second handle only through the file,
// so a key that is missed on either side shows up.
TEST(AftHandle, EveryKeyWrittenComesBackAndLongTextsAreCut) {
    AFT_INSTANCE* h = AFT_Create(nullptr);
    std::string path = Profile("round.ini");
    AFT_ReadConfig(h, path.c_str(), 1);
    std::strcpy(h->Directory, "/tmp/in");
    h->SProtocol = 2;
    h->RProtocol = 5;
    h->AbortKey = 1;
    h->AbortKeyVal = 17;
    const std::string longName(300, 'n');
    const std::string longMacro(300, 'm');
    for (int p = 0; p < AFT_PROTO_COUNT; ++p) {
        // The buffer takes the whole name of 301 characters, 300 plus the digit, so the 255 found
        // after reading is the limit of the profile round trip.
        std::snprintf(h->Blocks[p]->SFile, 1024, "%s%d", longName.c_str(), p);
        std::snprintf(h->Blocks[p]->RFile, 1024, "r%d", p);
        // The macro is already cut here: a buffer of 260 leaves 259 characters and the end mark.
        // Those 259 come back unshortened.
        std::snprintf(h->Blocks[p]->SMacro, 260, "%s", longMacro.c_str());
        std::snprintf(h->Blocks[p]->RMacro, 260, "rm%d", p);
    }
    h->Ascii.StripLF = 1;
    h->Ascii.LineDelay = 40;
    h->Ascii.TimeOut = 2500;
    h->Bplus.CheckMethod = h->Bplus.ResumeDownLoad = h->Bplus.SendFileInfo = h->Bplus.UseFullPath = 1;
    h->Kermit.IsTextMode = 1;
    h->Kermit.BinaryPrefix = 1;
    h->Kermit.DisableRLE = h->Kermit.IncludeSubDirs = h->Kermit.UseFullPathName = 1;
    // The host-initiated flags default to 1, so they are set to 0 here; a lost key would otherwise
    // go unnoticed.
    h->Kermit.SHostInitiated = 0;
    h->Bplus.SHostInitiated = 0;
    h->Xmodem.AdditiveChecksum = 1;
    h->Xmodem1k.UseOption_G = 1;
    h->Ymodem.UseOption_G = h->Ymodem.IncludeSubDirs = h->Ymodem.UseFullPathName = 1;
    h->Zmodem.OverwriteMethod = 4;
    h->Zmodem.BlockBeforeWrite = h->Zmodem.CrashRecovery = h->Zmodem.IncludeSubDirs = h->Zmodem.UseFullPathName = 1;
    h->Zmodem.RHostInitiated = 0;
    h->BaudRate = 300;
    ASSERT_EQ(AFT_ReadConfig(h, path.c_str(), 0), 1);

    std::string text = Slurp(path);
    EXPECT_NE(text.find("AsciiStripLF=Yes"), std::string::npos) << text;
    EXPECT_NE(text.find("AbortKey=1"), std::string::npos);
    EXPECT_NE(text.find("ZmodemOverwriteMethod=4"), std::string::npos);
    // The speed of 300 set above stays out of the file, so the second handle ends up with the
    // default 19200.
    EXPECT_EQ(text.find("BaudRate"), std::string::npos);

    AFT_INSTANCE* back = AFT_Create(nullptr);
    ASSERT_EQ(AFT_ReadConfig(back, path.c_str(), 1), 1);
    EXPECT_STREQ(back->Directory, "/tmp/in");
    EXPECT_EQ(back->SProtocol, 2);
    EXPECT_EQ(back->RProtocol, 5);
    EXPECT_EQ(back->AbortKey, 1);
    EXPECT_EQ(back->AbortKeyVal, 17);
    for (int p = 0; p < AFT_PROTO_COUNT; ++p) {
        EXPECT_EQ(std::strlen(back->Blocks[p]->SFile), 255u) << p;
        EXPECT_EQ(std::strlen(back->Blocks[p]->SMacro), 259u) << p;
        EXPECT_EQ(std::string(back->Blocks[p]->RFile), "r" + std::to_string(p));
        EXPECT_EQ(std::string(back->Blocks[p]->RMacro), "rm" + std::to_string(p));
    }
    // Every option word past the texts, block by block.
    auto options = [](const void* block, size_t size) {
        // Compares the raw bytes that follow the common texts, which leaves out the shortened
        // names. The explicit length keeps zero bytes in the comparison. An option field added to
        // a block is covered as well, but it tests something only once it is given a value other
        // than its default above.
        return std::string(static_cast<const char*>(block) + sizeof(AFT_PROTOCOL_BLOCK),
                           size - sizeof(AFT_PROTOCOL_BLOCK));
    };
    EXPECT_EQ(options(&back->Ascii, sizeof back->Ascii), options(&h->Ascii, sizeof h->Ascii));
    EXPECT_EQ(options(&back->Bplus, sizeof back->Bplus), options(&h->Bplus, sizeof h->Bplus));
    EXPECT_EQ(options(&back->Kermit, sizeof back->Kermit), options(&h->Kermit, sizeof h->Kermit));
    EXPECT_EQ(options(&back->Xmodem, sizeof back->Xmodem), options(&h->Xmodem, sizeof h->Xmodem));
    EXPECT_EQ(options(&back->Xmodem1k, sizeof back->Xmodem1k), options(&h->Xmodem1k, sizeof h->Xmodem1k));
    EXPECT_EQ(options(&back->Ymodem, sizeof back->Ymodem), options(&h->Ymodem, sizeof h->Ymodem));
    EXPECT_EQ(options(&back->Zmodem, sizeof back->Zmodem), options(&h->Zmodem, sizeof h->Zmodem));
    EXPECT_EQ(back->BaudRate, 19200);  // never written
    AFT_Destroy(back);
    AFT_Destroy(h);
}

// Profiles are written with Yes, but On, TRUE and 1 must switch an option on too.
TEST(AftHandle, TogglesReadInAnySpelling) {
    std::string path = Profile("words.ini");
    tvtest::WriteHostFile(path, "[FileTransfer]\nAsciiStripLF=On\nBplusCheckMethod=TRUE\nXmodemAdditiveChecksum=1\n");
    AFT_INSTANCE* h = AFT_Create(nullptr);
    AFT_ReadConfig(h, path.c_str(), 1);
    EXPECT_EQ(h->Ascii.StripLF, 1);
    EXPECT_EQ(h->Bplus.CheckMethod, 1);
    EXPECT_EQ(h->Xmodem.AdditiveChecksum, 1);
    AFT_Destroy(h);
}

// The second path is much shorter than the first, so a leftover tail of the old name would show in
// the comparison. The second call writes, and the file must turn up under the new name.
TEST(AftHandle, ShorterProfilePathReplacesTheLongerOne) {
    AFT_INSTANCE* h = AFT_Create(nullptr);
    std::string longer = Profile(std::string(200, 'p').c_str());
    std::string shorter = Profile("s.ini");
    AFT_ReadConfig(h, longer.c_str(), 1);
    AFT_ReadConfig(h, shorter.c_str(), 0);
    EXPECT_EQ(std::string(h->ProfilePath), shorter);
    EXPECT_FALSE(Slurp(shorter).empty());
    AFT_Destroy(h);
}

// Options, paths and the host's key map live through a reset, while the file number, the abort
// flag and the buffer count go back to their starting values.
TEST(AftHandle, ResetKeepsOptionsAndClearsTheRun) {
    AFT_INSTANCE* h = AFT_Create(nullptr);
    h->SProtocol = 3;
    h->Zmodem.CrashRecovery = 1;
    std::strcpy(h->Kermit.SFile, "x");
    // The handle's own address serves as a recognisable pointer; the test compares it and never
    // reads a key map through it.
    h->HostKeyMap = h;
    h->FileNumber = 4;
    h->AbortFlag = 1;
    h->Buffer1->Count = 9;
    EXPECT_EQ(AFT_Reset(h), 1);
    EXPECT_EQ(h->SProtocol, 3);
    EXPECT_EQ(h->Zmodem.CrashRecovery, 1);
    EXPECT_STREQ(h->Kermit.SFile, "x");
    EXPECT_EQ(h->HostKeyMap, h);
    EXPECT_EQ(h->FileNumber, -1);
    EXPECT_EQ(h->AbortFlag, 0);
    // The progress record shares the handle's abort flag by address, so after a reset it must
    // point at that flag again, or an abort would not reach the run.
    EXPECT_EQ(h->Progress->AbortFlagPtr, &h->AbortFlag);
    EXPECT_EQ(h->Buffer1->Count, 0);
    EXPECT_EQ(h->Buffer1->Capacity, 2048);
    AFT_Destroy(h);
}

// Calls on the handle answer null with 0, while the send and receive calls answer with -1, the
// same value they give for a refused run.
TEST(AftHandle, NullHandles) {
    EXPECT_EQ(AFT_Reset(nullptr), 0);
    EXPECT_EQ(AFT_Destroy(nullptr), 0);
    EXPECT_EQ(AFT_ReadConfig(nullptr, "x", 1), 0);
    EXPECT_EQ(AFT_SendFiles(nullptr, 1), -1);
    EXPECT_EQ(AFT_ReceiveFiles(nullptr, 1), -1);
    EXPECT_EQ(AFT_SendFiles_Short(nullptr, 1, 1), -1);
    EXPECT_EQ(AFT_ReceiveFiles_Short(nullptr, 1, 0), -1);
    AFTVersion(12345);
}

}  // namespace
