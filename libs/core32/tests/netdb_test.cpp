/*
 * Checks the reading of the hosts, services, protocol and rpc databases, and the entries kept in
 * INETD.CFG. Most database tests write a small file, name it in the profile and then walk it with
 * a set, get, end sequence, where a null entry marks the end. Two tests call the address and line
 * parsers directly, and one compares the machine's service list with the C library's. Profile
 * settings may carry over from one test to another, so a test must name or clear the database it
 * reads.
 */
#define TV_NO_WINSOCK  // compares with the C library's own service database
#include "../netdb_parse.h"

#include <tvcore32.h>

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The databases of a test live on drive C and are named in WIN.INI.
void UseDatabase(const char* baseName, const std::string& text) {
    // One file has two names: the host path used to write it, and the C:\ETC path put in the
    // profile for the library to open.
    const std::string windowsName = std::string("C:\\ETC\\") + baseName;
    tvtest::WriteHostFile(tvtest::DriveC() + "/ETC/" + baseName, text);
    // The adjacent literals join to Software\Tarvic, the section the later tests write in one
    // piece. A failed assertion leaves only this helper, so the calling test goes on.
    ASSERT_TRUE(WriteProfileStringA("Software\\Tarvi" "c", baseName, windowsName.c_str()));
}

// Copies the names up to the closing null pointer, so the result does not depend on the entry's
// storage. A null list gives an empty vector.
std::vector<std::string> Aliases(char** aliases) {
    std::vector<std::string> out;
    for (char** a = aliases; a && *a; ++a) out.emplace_back(*a);
    return out;
}

// Needs an entry with at least one four-byte address, so callers check for null first. The
// unsigned cast keeps bytes from 128 up from turning negative.
std::vector<int> Bytes(const TVHOSTENT* h) {
    std::vector<int> out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(h->h_addr_list[0][i]));
    return out;
}

}  // namespace

TEST(CoreNetdb, AHostLineGivesNameAliasesAndAddress) {
    UseDatabase("hosts", "10.1.2.3 alpha a1 a2 # c\n");
    TV_sethostent(0);
    const TVHOSTENT* h = TV_gethostent();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "alpha");
    // The comment after '#' adds no alias.
    EXPECT_EQ(Aliases(h->h_aliases), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(h->h_addrtype, 2);
    EXPECT_EQ(h->h_length, 4);
    EXPECT_EQ(Bytes(h), (std::vector<int>{10, 1, 2, 3}));
    EXPECT_EQ(h->h_addr_list[1], nullptr);
    TV_endhostent();
}

TEST(CoreNetdb, ShortAddressFormsFillTheLowOrderBytes) {
    struct Case {
        const char* text;
        std::vector<int> bytes;
    };
    // The last number fills all the bytes that remain: 258 is 1 * 256 + 2, so "10.258" becomes
    // 10.0.1.2. An earlier number keeps only its low eight bits, so 300 becomes 300 - 256 = 44.
    const Case kCases[] = {
        {"10.258", {10, 0, 1, 2}},  {"10.0.1.2", {10, 0, 1, 2}}, {"1.2.258", {1, 2, 1, 2}},
        {"258", {0, 0, 1, 2}},      {"300.1.1.1", {44, 1, 1, 1}}, {"127.1", {127, 0, 0, 1}},
    };
    for (const Case& c : kCases) {
        unsigned char address[4];
        NetdbParseAddress(c.text, address, nullptr);
        EXPECT_EQ((std::vector<int>{address[0], address[1], address[2], address[3]}), c.bytes) << c.text;
    }
}

TEST(CoreNetdb, LinesAreParsedByKind) {
    struct Case {
        int kind;
        const char* line;
        bool good;
    };
    // A host needs a blank or tab after the address and then a name. A service needs a slash and a
    // protocol, with spaces allowed around the slash. The last case has a name with bytes outside
    // ASCII, which is refused.
    constexpr Case kCases[] = {
        {NETDB_HOSTS, "10.1.2.3 alpha", true},     {NETDB_HOSTS, "10.1.2.3", false},
        {NETDB_HOSTS, "10.1.2.3alpha", false},     {NETDB_HOSTS, "10.258\tbeta", true},
        {NETDB_SERVICES, "telnet 23/tcp", true},   {NETDB_SERVICES, "telnet 23 / tcp", true},
        {NETDB_SERVICES, "telnet 23:tcp", false},  {NETDB_SERVICES, "telnet 23/", false},
        {NETDB_PROTOCOLS, "tcp 6 TCP", true},      {NETDB_RPC, "portmapper 100000 sunrpc", true},
        {NETDB_RPC, "\xe9t\xe9 1", false},
    };
    for (const Case& c : kCases) {
        NetdbEntry entry;
        EXPECT_EQ(NetdbParseLine(c.kind, c.line, entry), c.good) << c.line;
    }
}

TEST(CoreNetdb, AServiceLineGivesPortAndProtocol) {
    UseDatabase("services", "telnet 23/tcp\nbad 24:tcp\nftp\t21/tcp fsp # file\n");
    TV_setservent(1);
    const TVSERVENT* s = TV_getservent();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->s_name, "telnet");
    // The port is in host byte order, unlike the C library's servent, whose port goes through
    // ntohs in the comparison further down.
    EXPECT_EQ(s->s_port, 23);
    EXPECT_STREQ(s->s_proto, "tcp");
    s = TV_getservent();
    ASSERT_NE(s, nullptr) << "a malformed line is skipped, not the end of the listing";
    EXPECT_STREQ(s->s_name, "ftp");
    EXPECT_EQ(Aliases(s->s_aliases), (std::vector<std::string>{"fsp"}));
    EXPECT_EQ(TV_getservent(), nullptr);
    TV_endservent();
}

TEST(CoreNetdb, ProtocolsAndRpcEntries) {
    // The database name is the singular "protocol". Comment, empty and blank lines come first to
    // show that they neither give an entry nor end the listing.
    UseDatabase("protocol", "# comment\n\n   \nip 0 IP\r\ntcp 6 TCP\n");
    UseDatabase("rpc", "portmapper 100000 portmap sunrpc\n");
    TV_setprotoent(0);
    const TVPROTOENT* p = TV_getprotoent();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->p_name, "ip");
    EXPECT_EQ(Aliases(p->p_aliases), (std::vector<std::string>{"IP"})) << "the carriage return is dropped";
    p = TV_getprotoent();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->p_proto, 6);
    TV_endprotoent();
    TV_setrpcent(0);
    const TVRPCENT* r = TV_getrpcent();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->r_name, "portmapper");
    EXPECT_EQ(r->r_number, 100000);
    EXPECT_EQ(Aliases(r->r_aliases).size(), 2u);
    TV_endrpcent();
}

TEST(CoreNetdb, TheLastLineWithoutALineEndIsLostAndTheEndRewinds) {
    UseDatabase("hosts", "1.1.1.1 one\n2.2.2.2 two");
    TV_sethostent(0);
    const TVHOSTENT* h = TV_gethostent();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "one");
    // "two" has no line end, so it is dropped and this get reports the end. That null also
    // rewinds: a caller must stop at the first null, or it will read the list again.
    EXPECT_EQ(TV_gethostent(), nullptr);
    h = TV_gethostent();
    ASSERT_NE(h, nullptr) << "the next get starts again";
    EXPECT_STREQ(h->h_name, "one");
    TV_sethostent(0);
    h = TV_gethostent();
    ASSERT_NE(h, nullptr) << "a second set rewinds";
    EXPECT_STREQ(h->h_name, "one");
    TV_endhostent();
}

TEST(CoreNetdb, LongLinesAndManyAliasesAreCut) {
    std::string line = "1.2.3.4 many";
    // The 40 aliases make a line of only 202 characters, so the cut to 31 comes from their number
    // and not from the line length.
    for (int i = 0; i < 40; ++i) line += " al" + std::to_string(i);
    line += "\n5.6.7.8 " + std::string(700, 'x') + "\n9.9.9.9 after\n";
    UseDatabase("hosts", line);
    TV_sethostent(0);
    const TVHOSTENT* h = TV_gethostent();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Aliases(h->h_aliases).size(), 31u);
    h = TV_gethostent();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::strlen(h->h_name), 511u - 8u);
    h = TV_gethostent();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "after");
    TV_endhostent();
}

TEST(CoreNetdb, GetWithoutSetAndAMissingFileGiveNull) {
    // Holds only while no hosts listing is open, so a test that opens one has to close it.
    EXPECT_EQ(TV_gethostent(), nullptr);
    ASSERT_TRUE(WriteProfileStringA("Software\\Tarvic", "rpc", "C:\\ETC\\NONE"));
    EXPECT_EQ(TV_setrpcent(0), 0);
    EXPECT_EQ(TV_getrpcent(), nullptr);
    // End is called twice although set failed, to show that it accepts a database that is not
    // open.
    TV_endrpcent();
    TV_endrpcent();
}

TEST(CoreNetdb, TheMachinesServicesReadAsTheSystemReadsThem) {
    FILE* probe = std::fopen("/etc/services", "r");
    if (!probe) GTEST_SKIP() << "no /etc/services here";
    std::fclose(probe);
    // A null value removes the key, so the lookup no longer leads to a test file.
    WriteProfileStringA("Software\\Tarvic", "services", nullptr);  // another test's file may be named there
    using Entry = std::tuple<std::string, int, std::string>;
    // Sets make the comparison independent of order and repeated entries; aliases are not
    // compared. The casts to unsigned 16-bit values keep ports above 32767 positive.
    std::set<Entry> ours;
    TV_setservent(0);
    for (const TVSERVENT* s = TV_getservent(); s; s = TV_getservent())
        ours.emplace(s->s_name, static_cast<unsigned short>(s->s_port), s->s_proto);
    TV_endservent();
    std::set<Entry> system;
    setservent(0);
    for (const servent* s = getservent(); s; s = getservent())
        system.emplace(s->s_name, ntohs(static_cast<uint16_t>(s->s_port)), s->s_proto);
    endservent();
    // Without this check, two empty lists would count as a match.
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, system);
}

class CoreInetd : public ::testing::Test {
protected:
    // The registry value names the directory in which INETD.CFG is kept, and the directory has to
    // exist before the test adds an entry.
    void SetUp() override {
        TVREGKEY key = TV_RegOpenKeyEx(TVREG_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP");
        TV_RegSetStrValue(key, "Path", "C:\\TARVIC", 0);
        TV_RegCloseKey(key);
        CreateDirectoryA("C:\\TARVIC", nullptr);
    }
};

TEST_F(CoreInetd, EntriesAreAddedUpperCasedAndDeleted) {
    EXPECT_FALSE(TVINetDIsAppEnabled("Apps", "ftp"));
    EXPECT_TRUE(TVINetDAddApp("Apps", "ftp", "ftpd -l"));
    EXPECT_TRUE(TVINetDIsAppEnabled("Apps", "ftp"));
    char value[64];
    // Reads the file directly, past the TVINetD calls, to see the stored form: the command "ftpd
    // -l" is written in upper case.
    GetPrivateProfileStringA("Apps", "ftp", "", value, sizeof value, "C:\\TARVIC\\INETD.CFG");
    EXPECT_STREQ(value, "FTPD -L");
    EXPECT_TRUE(TVINetDDeleteApp("Apps", "ftp"));
    EXPECT_FALSE(TVINetDIsAppEnabled("Apps", "ftp"));
    // A null section or entry name is refused with FALSE.
    EXPECT_FALSE(TVINetDAddApp(nullptr, "ftp", "x"));
    EXPECT_FALSE(TVINetDIsAppEnabled("Apps", nullptr));
}
