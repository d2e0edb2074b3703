// Each port's modem strings come from its section of TVMODEM.INI, by name
// or by parameter number; a port without a section has none.
#include <tvmodem.h>

#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Prepares a fresh record, reads one string through it and checks that the returned length matches
// the text. The buffer starts full of 'x', so the terminator has to come from the library.
std::string Param(int port, int parameter, int size = 100) {
    std::vector<unsigned char> modem(TVMODEM_RECORD_SIZE);
    EXPECT_EQ(TVModemInitModemStruct(port, modem.data(), port), 1);
    std::vector<char> text(static_cast<size_t>(size), 'x');
    const int n = TVModemGetCurModemParam(modem.data(), parameter, text.data(), size);
    EXPECT_EQ(static_cast<size_t>(n), std::string(text.data()).size());
    return text.data();
}

TEST(ModemStrings, EachPortReadsItsOwnSectionByNameOrNumber) {
    ::WritePrivateProfileStringA("COM2", "Init", "ATZ E0", TVMODEM_PROFILE);
    ::WritePrivateProfileStringA("COM2", "Connect", "CONNECT", TVMODEM_PROFILE);
    ::WritePrivateProfileStringA("COM2", "269", "BUSY", TVMODEM_PROFILE);
    ::WritePrivateProfileStringA("COM3", "Init", "AT&F", TVMODEM_PROFILE);
    EXPECT_EQ(Param(2, 258), "ATZ E0");
    EXPECT_EQ(Param(2, 265), "CONNECT");
    EXPECT_EQ(Param(2, 269), "BUSY");
    EXPECT_EQ(Param(2, 260), "");
    EXPECT_EQ(Param(3, 258), "AT&F");
    // No section, the default modem (port 0) and a short buffer.
    EXPECT_EQ(Param(1, 258), "");
    EXPECT_EQ(Param(0, 258), "");
    // Room for 4 holds three characters and the terminator, so "ATZ E0" comes back as "ATZ".
    EXPECT_EQ(Param(2, 258, 4), "ATZ");
    // A record the library did not prepare has no strings.
    std::vector<unsigned char> blank(TVMODEM_RECORD_SIZE, 0);
    // Starts as "x" so that the empty text below proves the call wrote a terminator.
    char text[16] = "x";
    EXPECT_EQ(TVModemGetCurModemParam(blank.data(), 258, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace

#include <platform/testing/driver.h>

namespace {

TEST(ModemStrings, TheModemDialogEditsThePortsSection) {
    platform::testing::Driver drive;
    ::WritePrivateProfileStringA("COM4", "Init", "ATZ", TVMODEM_PROFILE);
    std::vector<unsigned char> modem(TVMODEM_RECORD_SIZE);
    TVModemInitModemStruct(4, modem.data(), 4);
    // A failed ASSERT_NE leaves only the lambda, and a callback that never ran would check
    // nothing, so this flag is tested after the dialog closes.
    bool seen = false;
    // Queued before the dialog opens, because TVModemSelectModem returns only once it is closed.
    // The dialog's control ids are the parameter numbers.
    drive.Later(10, [&] {
        HWND d = ::FindWindowA(nullptr, "Modem on COM4");
        ASSERT_NE(d, nullptr);
        seen = true;
        char text[32] = "";
        ::GetDlgItemTextA(d, 258, text, sizeof text);
        EXPECT_STREQ(text, "ATZ");
        ::SetDlgItemTextA(d, 258, "");
        ::SetDlgItemTextA(d, 265, "CONNECT");
        ::SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(TVModemSelectModem(nullptr, modem.data()), 1);
    EXPECT_TRUE(seen);
    // OK saved both fields, and the emptied one reads back as no string although the section held
    // "ATZ" before.
    EXPECT_EQ(Param(4, 258), "");
    EXPECT_EQ(Param(4, 265), "CONNECT");
    drive.Later(10, [&] {
        if (HWND d = ::FindWindowA(nullptr, "Modem on COM4")) {
            ::SetDlgItemTextA(d, 265, "X");
            ::SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_EQ(TVModemSelectModem(nullptr, modem.data()), 0);
    // Cancel returned 0 and the typed "X" never reached the file.
    EXPECT_EQ(Param(4, 265), "CONNECT");
}

}  // namespace
