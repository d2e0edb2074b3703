// Files, text files, memory files and archive round trips.
#include <framework/afx.h>

#include <gtest/gtest.h>

// Tests files on disk, text files, memory files and archives, mostly by writing data and reading
// it back. The archive tests store into a CMemFile, rewind it and load through a second CArchive,
// so the storing archive must be closed or destroyed before the rewind. CNode gives them an object
// graph with names, peers and children, and it must load its members in the order it stored them.
// CNodeV3 adds a class with a versionable schema. Errors are read from the archive with GetError.
class CNode : public CObject {
    DECLARE_SERIAL(CNode)
public:
    CString m_strName;
    // Not owned, and neither are the children: a CNode frees none of the nodes it points to, so
    // the tests delete each node themselves.
    CNode* m_pPeer = nullptr;
    CObList m_children;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_strName << m_pPeer;
        } else {
            ar >> m_strName >> m_pPeer;
        }
        // Stands outside the branch because the list checks the direction itself; it has to follow
        // the name and peer both ways.
        m_children.Serialize(ar);
    }
};
IMPLEMENT_SERIAL(CNode, CObject, 2)

class CNodeV3 : public CObject {
    DECLARE_SERIAL(CNodeV3)
};
// With VERSIONABLE_SCHEMA, a stored number that differs from 3 does not fail the load; a plain
// schema such as CNode's is refused with badSchema.
IMPLEMENT_SERIAL(CNodeV3, CObject, VERSIONABLE_SCHEMA | 3)

TEST(File, OpenWriteReadSeek) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open("C:\\missing\\nothing.bin", CFile::modeRead, &e));
    // A missing directory and a missing file in an existing directory give different causes.
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_FALSE(f.Open("C:\\nothing.bin", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    char msg[128];
    EXPECT_TRUE(e.GetErrorMessage(msg, sizeof(msg)));
    EXPECT_STREQ(msg, "C:\\nothing.bin was not found.");

    ASSERT_TRUE(f.Open("C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite, &e));
    EXPECT_TRUE(f.Write("abcdef", 6));
    EXPECT_EQ(f.GetLength(), 6u);
    f.SeekToBegin();
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "abc");
    // One back from the end of 6 bytes is position 5.
    EXPECT_EQ(f.Seek(-1, CFile::end), 5);
    EXPECT_TRUE(f.SetLength(2));
    EXPECT_EQ(f.GetLength(), 2u);
    EXPECT_EQ(f.GetFileName(), "data.bin");
    EXPECT_EQ(f.GetFileTitle(), "data");
    f.Close();
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus("C:\\data.bin", status));
    EXPECT_EQ(status.m_size, 2u);
    EXPECT_TRUE(CFile::Remove("C:\\data.bin"));
    EXPECT_FALSE(CFile::GetStatus("C:\\data.bin", status));
}

TEST(File, StdioTextModeLines) {
    {
        // The scope closes the file, which writes out buffered text before the raw read below.
        CStdioFile f;
        ASSERT_TRUE(f.Open("C:\\lines.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        f.WriteString("first\nsecond\n");
        f.WriteString("last");
    }
    CFile raw;
    ASSERT_TRUE(raw.Open("C:\\lines.txt", CFile::modeRead));
    char bytes[32] = {};
    // 19 bytes: 5 + 2 for the first line, 6 + 2 for the second and 4 for the last, as text mode
    // writes each \n as \r\n.
    EXPECT_EQ(raw.Read(bytes, sizeof(bytes) - 1), 19u);
    EXPECT_STREQ(bytes, "first\r\nsecond\r\nlast");
    raw.Close();

    CStdioFile f("C:\\lines.txt", CFile::modeRead | CFile::typeText);
    CString line;
    std::vector<std::string> lines;
    while (f.ReadString(line)) lines.emplace_back(line);
    // The CString form drops the line end and still returns the last line, which has none.
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "last"}));
    f.SeekToBegin();
    char buf[64];
    ASSERT_NE(f.ReadString(buf, sizeof(buf)), nullptr);
    EXPECT_STREQ(buf, "first\n");
    // The buffer form kept the \n and returned 6 characters, but the position counts bytes in the
    // file, where the line ends in \r\n: 5 + 2 = 7.
    EXPECT_EQ(f.GetPosition(), 7u);
}

TEST(File, MemFileGrowsAndDetaches) {
    CMemFile mem(16);
    for (int i = 0; i < 10; ++i) mem.Write("0123456789", 10);
    EXPECT_EQ(mem.GetLength(), 100u);
    mem.Seek(95, CFile::begin);
    char buf[10];
    // Only 5 of the 100 bytes lie beyond position 95, so a request for 10 is cut short, not
    // failed.
    EXPECT_EQ(mem.Read(buf, sizeof(buf)), 5u);
    // Detach hands the block to the caller, who must free it, and leaves the file empty.
    BYTE* p = mem.Detach();
    EXPECT_EQ(p[10], '0');
    std::free(p);
    EXPECT_EQ(mem.GetLength(), 0u);

    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile attached(fixed, sizeof(fixed));
    EXPECT_EQ(attached.GetLength(), 4u);
    // A file attached to a caller's buffer without a growth step cannot grow, so 7 bytes do not go
    // into 4.
    EXPECT_FALSE(attached.Write("toolong", 7));
}

TEST(Archive, ValuesAndStringsRoundTrip) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        // The values carry no type marks, so the load below must use the same types in the same
        // order. The strings of 300 and 70000 characters have lengths that do not fit in one byte
        // (up to 255) or two (up to 65535).
        ar << static_cast<BYTE>(1) << static_cast<WORD>(2) << static_cast<LONG>(-3) << static_cast<DWORD>(4)
           << 5.5 << static_cast<LONGLONG>(-6) << CString("short") << CString(std::string(300, 'm').c_str())
           << CString(std::string(70000, 'l').c_str()) << CRect(1, 2, 3, 4) << CTime(1000000);
        // Flushes the archive's buffer into mem; without it the load could find too little data.
        ar.Close();
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    BYTE by = 0;
    WORD w = 0;
    LONG l = 0;
    DWORD dw = 0;
    double d = 0;
    LONGLONG ll = 0;
    CString s1, s2, s3;
    CRect r;
    CTime t;
    ar >> by >> w >> l >> dw >> d >> ll >> s1 >> s2 >> s3 >> r >> t;
    EXPECT_TRUE(ar.IsOK());
    EXPECT_EQ(by, 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(dw, 4u);
    EXPECT_EQ(d, 5.5);
    EXPECT_EQ(ll, -6);
    EXPECT_EQ(s1, "short");
    EXPECT_EQ(s2.GetLength(), 300);
    EXPECT_EQ(s3.GetLength(), 70000);
    EXPECT_EQ(r, CRect(1, 2, 3, 4));
    EXPECT_EQ(t.GetTime(), 1000000);
    ar >> by;
    // Nothing is left to read: the archive records the error and sets the value to 0 instead of
    // leaving the 1 read earlier.
    EXPECT_EQ(ar.GetError(), CArchiveException::endOfFile);
    EXPECT_EQ(by, 0);
}

TEST(Archive, ObjectGraphKeepsSharingAndClasses) {
    CMemFile mem;
    {
        CNode root;
        root.m_strName = "root";
        auto* a = new CNode;
        a->m_strName = "a";
        auto* b = new CNode;
        b->m_strName = "b";
        a->m_pPeer = b;
        b->m_pPeer = a;  // a cycle
        root.m_children.AddTail(a);
        root.m_children.AddTail(b);
        CArchive ar(&mem, CArchive::store);
        // An object is written in full once, and later as a reference to that copy. Without this
        // the cycle between a and b would never end.
        ar << &root;
        ar.Close();
        delete a;
        delete b;
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CNode* pRoot = nullptr;
    ar >> pRoot;
    ASSERT_TRUE(ar.IsOK());
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->m_strName, "root");
    ASSERT_EQ(pRoot->m_children.GetCount(), 2);
    auto* a = static_cast<CNode*>(pRoot->m_children.GetHead());
    auto* b = static_cast<CNode*>(pRoot->m_children.GetTail());
    EXPECT_EQ(a->m_strName, "a");
    // Compares addresses: the peer must be the same object as the one in the list, not a second
    // copy with the same name.
    EXPECT_EQ(a->m_pPeer, b);
    EXPECT_EQ(b->m_pPeer, a);
    delete a;
    delete b;
    delete pRoot;
}

TEST(Archive, CollectionsRoundTrip) {
    CMemFile mem;
    {
        CStringArray strings;
        strings.Add("x");
        strings.Add("y");
        CMapStringToString map;
        map["k"] = "v";
        CDWordArray dwords;
        dwords.Add(7);
        CStringList list;
        list.AddTail("l1");
        // Declared after the collections and mem, so it is destroyed first and flushes while mem
        // still exists.
        CArchive ar(&mem, CArchive::store);
        strings.Serialize(ar);
        map.Serialize(ar);
        dwords.Serialize(ar);
        list.Serialize(ar);
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CStringArray strings;
    CMapStringToString map;
    CDWordArray dwords;
    CStringList list;
    strings.Serialize(ar);
    map.Serialize(ar);
    dwords.Serialize(ar);
    list.Serialize(ar);
    ASSERT_TRUE(ar.IsOK());
    ASSERT_EQ(strings.GetSize(), 2);
    EXPECT_EQ(strings[1], "y");
    CString v;
    EXPECT_TRUE(map.Lookup("k", v));
    EXPECT_EQ(v, "v");
    EXPECT_EQ(dwords[0], 7u);
    EXPECT_EQ(list.GetHead(), "l1");
}

struct DamagedArchive {
    const char* name;
    std::vector<BYTE> bytes;
    int cause;
};

TEST(Archive, DamagedInputIsAnErrorNotACrash) {
    const DamagedArchive cases[] = {
        {"unknown class", {0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'Z', 'Z', 'Z'}, CArchiveException::badClass},
        {"wrong schema", {0xFF, 0xFF, 0x07, 0x00, 0x05, 0x00, 'C', 'N', 'o', 'd', 'e'}, CArchiveException::badSchema},
        {"object reference out of range", {0x05, 0x00}, CArchiveException::badIndex},
        {"class reference out of range", {0x03, 0x80}, CArchiveException::badIndex},
        {"truncated name", {0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00, 'C', 'N'}, CArchiveException::badClass},
        {"huge name", {0xFF, 0xFF, 0x02, 0x00, 0xFF, 0x7F}, CArchiveException::badClass},
        {"class without dynamic creation", {0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x00, 'C', 'P', 'l', 'a', 'i', 'n'}, CArchiveException::badClass},
        {"truncated object", {0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00, 'C', 'N', 'o', 'd', 'e', 0xFF, 0xFF}, CArchiveException::endOfFile},
    };
    for (const DamagedArchive& c : cases) {
        CMemFile mem;
        mem.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
        mem.SeekToBegin();
        CArchive ar(&mem, CArchive::load);
        // Null means no particular class is asked for, so a failure comes from the bytes
        // themselves.
        CObject* pOb = ar.ReadObject(nullptr);
        EXPECT_EQ(ar.GetError(), c.cause) << c.name;
        if (pOb) {
            // A partly read object is handed out for the caller to free.
            EXPECT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CNode))) << c.name;
            delete pOb;
        }
    }
}

TEST(Archive, VersionableSchemaReadsOlderVersions) {
    const BYTE bytes[] = {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'N', 'o', 'd', 'e', 'V', '3'};
    CMemFile mem;
    mem.Write(bytes, sizeof(bytes));
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CObject* pOb = ar.ReadObject(RUNTIME_CLASS(CNodeV3));
    EXPECT_TRUE(ar.IsOK());
    delete pOb;
}

TEST(Archive, RequestedClassIsChecked) {
    CMemFile mem;
    {
        CNodeV3 other;
        CArchive ar(&mem, CArchive::store);
        ar << &other;
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CNode* pNode = nullptr;
    ar >> pNode;
    // The stored class is known and loadable but does not derive from CNode, so no pointer is
    // handed out.
    EXPECT_EQ(pNode, nullptr);
    EXPECT_EQ(ar.GetError(), CArchiveException::badClass);
}
