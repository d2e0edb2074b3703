// Compound files: storages and streams written, read back, read by other
// tools (python3-olefile) and made by them (libgsf's gsf); names and the
// errors of create and open; files whose chains, sizes and directory links
// are damaged are refused, not followed.
#include <platform/storage.h>

#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The system's python3, where Debian's olefile is installed (an own python
// earlier on the path would not have it).
const std::string kPython = "/usr/bin/python3";
// The import's exit status is the answer. Tests use it to skip or shorten themselves where the
// module is not installed.
bool HaveOlefile() { return std::system((kPython + " -c 'import olefile' 2>/dev/null").c_str()) == 0; }

// Widens each byte to one character, which suits the plain ASCII names used here. In calls such as
// W(name).data() the temporary lives until the end of the full expression, so the pointer is good
// for that one call only.
std::vector<OLECHAR> W(const std::string& s) {
    std::vector<OLECHAR> w(s.begin(), s.end());
    w.push_back(0);
    return w;
}

// Elements inside a compound file have to be opened share-exclusive, so the same mode serves the
// root, its storages and its streams.
constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DIRECT;

// STGM_CREATE replaces a stream of the same name. The stream is released before returning, so the
// caller can open it again at once.
HRESULT WriteStream(IStorage* parent, const std::string& name, const std::string& bytes) {
    IStream* s = nullptr;
    HRESULT hr = parent->CreateStream(W(name).data(), kMode | STGM_CREATE, 0, 0, &s);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    s->Release();
    return hr;
}

// Any failure to open gives "<missing>", not just an absent name. The stream is read in pieces
// until a read yields no bytes, so its size need not be known.
std::string ReadStream(IStorage* parent, const std::string& name) {
    IStream* s = nullptr;
    if (FAILED(parent->OpenStream(W(name).data(), nullptr, kMode, 0, &s))) return "<missing>";
    std::string out;
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(s->Read(buffer, sizeof buffer, &got)) && got > 0) out.append(buffer, got);
    s->Release();
    return out;
}

// The fixture knows one file by two names: `host` for ordinary file access and the other tools,
// `windows` for the storage functions. Tests can therefore write through the API and inspect or
// damage the raw bytes behind it.
class Storage : public ::testing::Test {
protected:
    std::string host = tvtest::SandboxDir() + "/list.stg";
    std::string windows = "C:\\LIST.STG";
    void SetUp() override {
        // The sandbox's drive C is where C:\LIST.STG lies.
        host = tvtest::DriveC() + "/LIST.STG";
        // Each test starts without the file; the first check in CreateOpenAndNameErrors depends on
        // that.
        std::remove(host.c_str());
    }
    std::vector<BYTE> Bytes() {
        std::ifstream in(host, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::vector<BYTE>& bytes) {
        // Opening truncates the old file, and the temporary closes at the end of the statement, so
        // a following Open sees exactly these bytes.
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    HRESULT Open(IStorage** root) { return StgOpenStorage(W(windows).data(), nullptr, kMode, nullptr, 0, root); }

    // A file of a storage "List" with a small and a large stream.
    void MakeSample(std::size_t bigSize = 5000) {
        IStorage* root = nullptr;
        ASSERT_EQ(StgCreateDocfile(W(windows).data(), kMode | STGM_CREATE, 0, &root), S_OK);
        IStorage* list = nullptr;
        ASSERT_EQ(root->CreateStorage(W("List").data(), kMode, 0, 0, &list), S_OK);
        // The length is given because the value contains zero bytes, at which a plain literal
        // would end.
        ASSERT_EQ(WriteStream(list, "ColNum", std::string("\x03\0\0\0", 4)), S_OK);
        // Streams below 4096 bytes live in the mini stream. The default 5000 bytes therefore take
        // 10 ordinary sectors of 512, while the 4 bytes of ColNum stay in the mini stream, so the
        // sample covers both ways of storing.
        ASSERT_EQ(WriteStream(list, "Big", std::string(bigSize, 'b')), S_OK);
        list->Release();
        root->Release();
    }
};

TEST_F(Storage, WrittenStoragesAndStreamsReadBack) {
    MakeSample();
    IStorage* root = nullptr;
    ASSERT_EQ(Open(&root), S_OK);
    IStorage* list = nullptr;
    ASSERT_EQ(root->OpenStorage(W("LIST").data(), nullptr, kMode, nullptr, 0, &list), S_OK);  // names ignore case
    EXPECT_EQ(ReadStream(list, "ColNum"), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(ReadStream(list, "Big"), std::string(5000, 'b'));
    // Overwritten from the start, not shortened.
    IStream* s = nullptr;
    ASSERT_EQ(list->OpenStream(W("ColNum").data(), nullptr, kMode, 0, &s), S_OK);
    // Only the first of the four bytes is replaced, so the stream later reads 07 00 00 00. The
    // count of bytes written is optional and left out.
    ASSERT_EQ(s->Write("\x07", 1, nullptr), S_OK);
    // Open already: a second open is refused.
    IStream* again = nullptr;
    EXPECT_EQ(list->OpenStream(W("ColNum").data(), nullptr, kMode, 0, &again), STG_E_ACCESSDENIED);
    s->Release();
    EXPECT_EQ(list->DestroyElement(W("Big").data()), S_OK);
    EXPECT_EQ(list->DestroyElement(W("Big").data()), STG_E_FILENOTFOUND);
    list->Release();
    root->Release();
    // Opening the file afresh shows that the overwrite and the removal reached the disk and not
    // just the objects in memory.
    ASSERT_EQ(Open(&root), S_OK);
    ASSERT_EQ(root->OpenStorage(W("List").data(), nullptr, kMode, nullptr, 0, &list), S_OK);
    EXPECT_EQ(ReadStream(list, "ColNum"), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(ReadStream(list, "Big"), "<missing>");
    list->Release();
    root->Release();
}

TEST_F(Storage, CreateOpenAndNameErrors) {
    IStorage* root = nullptr;
    EXPECT_EQ(Open(&root), STG_E_FILENOTFOUND);
    MakeSample();
    // Without STGM_CREATE an existing file is kept and the call fails.
    EXPECT_EQ(StgCreateDocfile(W(windows).data(), kMode, 0, &root), STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(Open(&root), S_OK);
    IStorage* sub = nullptr;
    EXPECT_EQ(root->CreateStorage(W("List").data(), kMode, 0, 0, &sub), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStorage(W("Nothing").data(), nullptr, kMode, nullptr, 0, &sub), STG_E_FILENOTFOUND);
    // The name field holds 32 units including the terminator, so 32 characters are one too many
    // and the 31 tried below are the longest allowed.
    EXPECT_EQ(root->CreateStorage(W(std::string(32, 'n')).data(), kMode, 0, 0, &sub), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStorage(W("a/b").data(), kMode, 0, 0, &sub), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStorage(W(std::string(31, 'n')).data(), kMode, 0, 0, &sub), S_OK);
    sub->Release();
    root->Release();
    // A file that is no compound file.
    Put(std::vector<BYTE>(1024, 'x'));
    // This is the code StgOpenStorage uses for a file that exists but is no compound file; damaged
    // compound files give STG_E_DOCFILECORRUPT instead.
    EXPECT_EQ(Open(&root), STG_E_FILEALREADYEXISTS);
}

TEST_F(Storage, OtherToolsReadTheFile) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is missing";
    MakeSample(200000);  // a stream of 391 sectors beside the mini stream
    const std::string listing = tvtest::CommandOutput(
        kPython + " -c \"import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "for e in sorted(o.listdir(streams=True,storages=True)):\n"
        "  p='/'.join(e)\n"
        "  print(p, o.get_size(p) if o.get_type(p)==olefile.STGTY_STREAM else 'storage')\n"
        "print(o.openstream('List/ColNum').read().hex())\n\" '" +
        host + "'");
    EXPECT_EQ(listing, "List storage\nList/Big 200000\nList/ColNum 4\n03000000\n");
}

TEST_F(Storage, ManyStreamsAndALargeOneNeedingMoreFatThanTheHeaderHolds) {
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(windows).data(), kMode | STGM_CREATE, 0, &root), S_OK);
    // The fill byte wraps at 256, so S299 holds bytes of value 43. At 376 bytes each stream takes
    // 6 mini sectors of 64, which makes the mini stream itself span many sectors.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(WriteStream(root, "S" + std::to_string(i), std::string(376, char(i))), S_OK);
    // 8 MB: more than 109 FAT sectors, so the DIFAT chain is used.
    ASSERT_EQ(WriteStream(root, "Large", std::string(8 << 20, 'L')), S_OK);
    root->Release();
    ASSERT_EQ(Open(&root), S_OK);
    EXPECT_EQ(ReadStream(root, "S299"), std::string(376, char(299)));
    EXPECT_EQ(ReadStream(root, "Large").size(), static_cast<std::size_t>(8 << 20));
    root->Release();
    if (HaveOlefile()) {
        // The 301 entries are the 300 small streams and Large; S7 is filled with the byte 07.
        EXPECT_EQ(tvtest::CommandOutput(kPython + " -c \"import olefile,sys\no=olefile.OleFileIO(sys.argv[1])\n"
                                        "print(len(o.listdir()), o.get_size('Large'), o.openstream('S7').read()[:2].hex())\" '" +
                                        host + "'"),
                  "301 8388608 0707\n");
    }
}

TEST_F(Storage, AFileMadeByGsfLoads) {
    if (std::system("command -v gsf >/dev/null 2>&1") != 0) GTEST_SKIP() << "libgsf-bin is missing";
    const std::string tree = tvtest::SandboxDir() + "/gsftree";
    std::system(("rm -rf '" + tree + "' && mkdir -p '" + tree + "/sub'").c_str());
    // These temporaries close at the end of their statements, so the contents are on disk before
    // gsf reads them.
    std::ofstream(tree + "/top.txt") << "top level";
    std::ofstream(tree + "/sub/inner") << std::string(5000, 'i');
    // Running inside the tree keeps the stored names relative, so the root holds "top.txt" and
    // "sub" as the checks below expect.
    ASSERT_EQ(0, std::system(("cd '" + tree + "' && gsf createole '" + host + "' top.txt sub >/dev/null").c_str()));
    IStorage* root = nullptr;
    ASSERT_EQ(Open(&root), S_OK);
    EXPECT_EQ(ReadStream(root, "top.txt"), "top level");
    IStorage* sub = nullptr;
    ASSERT_EQ(root->OpenStorage(W("sub").data(), nullptr, kMode, nullptr, 0, &sub), S_OK);
    EXPECT_EQ(ReadStream(sub, "inner"), std::string(5000, 'i'));
    sub->Release();
    root->Release();
}

// Where the sample's tables are (version 3, 512-byte sectors).
std::size_t SectorAt(DWORD n) { return (static_cast<std::size_t>(n) + 1) * 512; }
// Copying the bytes avoids an unaligned read. The file's numbers are little-endian, so Get32 and
// Set32 rely on a host of the same byte order.
DWORD Get32(const std::vector<BYTE>& b, std::size_t at) {
    DWORD v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void Set32(std::vector<BYTE>& b, std::size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

TEST_F(Storage, DamagedFilesAreRefused) {
    MakeSample();
    const std::vector<BYTE> good = Bytes();
    // Header offset 76 holds the first FAT sector's number and offset 48 the directory's first
    // sector.
    const DWORD firstFat = Get32(good, 76), firstDir = Get32(good, 48);
    // The big stream's entry: the directory's entries 0 root, 1 List, then
    // List's children; find "Big" by its name.
    std::size_t bigEntry = 0;
    // Directory entries are 128 bytes, so the first directory sector holds exactly four: the root,
    // List and its two streams.
    for (std::size_t e = 0; e < 4; ++e) {
        const std::size_t at = SectorAt(firstDir) + e * 128;
        // Names are UTF-16, so the second letter lies two bytes after the first.
        if (good[at] == 'B' && good[at + 2] == 'i') bigEntry = at;
    }
    ASSERT_NE(bigEntry, 0u);
    const DWORD bigStart = Get32(good, bigEntry + 116);
    // The lambda is called at once with 0, so this is the byte offset of FAT entry 0. Adding 4 * n
    // reaches the entry of sector n, as long as n lies in the first FAT sector, below 128.
    const std::size_t fatOf = [&](DWORD n) { return SectorAt(firstFat) + 4 * n; }(0);
    struct Damage {
        const char* what;
        std::function<void(std::vector<BYTE>&)> apply;
    };
    // Each case changes one thing in a sound file, mostly in Big's chain of 10 sectors. The early
    // end, for instance, stops the chain after 2 sectors while the size still asks for 10. The
    // overlong chain is made by shrinking the size to 4096, which needs 8 sectors; anything
    // smaller would move the stream to the mini stream and test something else. The name case
    // fills all 64 bytes, leaving no room for a terminator.
    const Damage cases[] = {
        {"a cycle in the stream's chain", [&](auto& b) { Set32(b, fatOf + 4 * (bigStart + 3), bigStart); }},
        {"a sector past the file", [&](auto& b) { Set32(b, fatOf + 4 * (bigStart + 2), 0x00FFFFFF); }},
        {"a chain ending early", [&](auto& b) { Set32(b, fatOf + 4 * (bigStart + 1), 0xFFFFFFFE); }},
        {"an overlong chain", [&](auto& b) { Set32(b, bigEntry + 120, 4096); }},
        {"a size beyond the file", [&](auto& b) { Set32(b, bigEntry + 120, 0x7FFFFFFF); }},
        {"a sibling link to itself", [&](auto& b) { Set32(b, bigEntry + 68, static_cast<DWORD>((bigEntry - SectorAt(firstDir)) / 128)); }},
        {"a child link out of range", [&](auto& b) { Set32(b, SectorAt(firstDir) + 76, 9999); }},
        {"a name without its terminator", [&](auto& b) { b[bigEntry + 64] = 64; std::memset(&b[bigEntry], 'x', 64); }},
        {"a directory chain looping", [&](auto& b) { Set32(b, fatOf + 4 * firstDir, firstDir); }},
        {"FAT sector count beyond the file", [&](auto& b) { Set32(b, 44, 100000); }},
        {"a cut file", [&](auto& b) { b.resize(SectorAt(bigStart + 1)); }},
    };
    for (const Damage& d : cases) {
        // Every case starts from a fresh copy, so damage does not add up.
        std::vector<BYTE> bad = good;
        d.apply(bad);
        Put(bad);
        IStorage* root = nullptr;
        EXPECT_EQ(Open(&root), STG_E_DOCFILECORRUPT) << d.what;
        // Reached with a storage only if the check above failed; releasing it keeps the file from
        // staying open exclusively for the next case.
        if (root) root->Release();
        IStorage* memory = nullptr;
        EXPECT_EQ(TvStgOpenStorageOnMemory(bad.data(), bad.size(), &memory), STG_E_DOCFILECORRUPT) << d.what;
        if (memory) memory->Release();
    }
    IStorage* memory = nullptr;
    // The undamaged bytes must open, which shows that the refusals above come from the damage and
    // not from the sample.
    ASSERT_EQ(TvStgOpenStorageOnMemory(good.data(), good.size(), &memory), S_OK);
    IStorage* list = nullptr;
    // A storage opened on memory is read-only, so creating an element in it is denied.
    EXPECT_EQ(memory->CreateStorage(W("New").data(), kMode, 0, 0, &list), STG_E_ACCESSDENIED);
    memory->Release();
}

}  // namespace
