// Where a sender's file name lands: always below the receive folder.
#include <tvasciixfer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct NameCase {
    const char* sent;
    bool fullPath;
    const char* expected;  // below the folder; null = refused
};

TEST(AftFileOpen, SenderNamesStayBelowTheReceiveFolder) {
    const NameCase cases[] = {
        {"plain.txt", false, "plain.txt"},
        {"sub/dir/f.bin", false, "f.bin"},
        {"sub/dir/f.bin", true, "sub/dir/f.bin"},
        {"../../x", false, nullptr},
        {"../../x", true, nullptr},
        {"a/../../x", true, nullptr},
        {"/etc/passwd", false, "passwd"},
        {"/etc/passwd", true, "etc/passwd"},
        {"C:\\DOS\\AUTOEXEC.BAT", true, "DOS/AUTOEXEC.BAT"},
        {"./f", false, "f"},
        {"", false, nullptr},
        {"/", true, nullptr},
        // Drive prefixes go wherever they stand at the front of what is kept.
        {"Z:../x", true, nullptr},
        {"C:C:\\x", true, "x"},
        {"./D:/x", true, "x"},
        {"a/C:x", false, "x"},
        {"C:", false, nullptr},
    };
    AFT_INSTANCE* h = AFT_Create(nullptr);
    XFER_PORT port{};
    port.Owner = h;
    h->Protocol = AFT_PROTO_ZMODEM;
    std::strcpy(h->FileName, "/recv");
    for (const NameCase& c : cases) {
        h->Zmodem.UseFullPathName = c.fullPath;
        char path[256] = {};
        int ok = AFT_file_open_routine(&port, c.sent, path, sizeof path);
        if (!c.expected) {
            EXPECT_EQ(ok, 0) << c.sent << " -> " << path;
        } else {
            EXPECT_EQ(ok, 1) << c.sent;
            EXPECT_EQ(std::string(path), std::string("/recv/") + c.expected) << c.sent;
        }
    }
    // Without FileName the handle's Directory; without either, refused.
    h->FileName[0] = 0;
    std::strcpy(h->Directory, "/dir/");
    char path[256] = {};
    EXPECT_EQ(AFT_file_open_routine(&port, "f", path, sizeof path), 1);
    EXPECT_STREQ(path, "/dir/f");
    h->Directory[0] = 0;
    EXPECT_EQ(AFT_file_open_routine(&port, "f", path, sizeof path), 0);
    AFT_Destroy(h);
}

}  // namespace
