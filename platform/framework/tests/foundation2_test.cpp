// Foundation services: typed pointer collections, finding files, a file's
// status, OEM text and finding classes in the class list.
#include <framework/afx.h>
#include <framework/filefind.h>

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Tests basic services of the framework: typed collections, the runtime class list, file searches,
// file status, time formatting, code page conversion and splitting strings. CThing carries a
// number that tells elements apart in the collections, and with COtherThing derived from it, it
// also gives the class list two entries to look for. The FindFiles fixture prepares a small
// directory and gathers search results into sorted records. Files are partly written through the
// host's path and then seen through drive C, so both must lead to the same place.
class CThing : public CObject {
    DECLARE_SERIAL(CThing)
public:
    CThing() = default;
    explicit CThing(int n) : m_n(n) {}
    int m_n = 0;
};
// The schema number doubles as a search key in the class list test, so no other registered class
// may use 7101 or 7102.
IMPLEMENT_SERIAL(CThing, CObject, 7101)

class COtherThing : public CThing {
    DECLARE_SERIAL(COtherThing)
};
IMPLEMENT_SERIAL(COtherThing, CThing, 7102)

namespace {

// ---- typed pointer collections ---------------------------------------------------

TEST(TypedCollections, GiveAndTakeTheElementsOwnType) {
    CThing one(1), two(2), three(3);

    CTypedPtrArray<CObArray, CThing*> array;
    array.Add(&one);
    array.Add(&two);
    // Inserting at 1 moves the later element up: one, three, two.
    array.InsertAt(1, &three);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[1]->m_n, 3);
    array.ElementAt(2) = &one;  // the reference reaches the stored element
    EXPECT_EQ(array.GetAt(2), &one);
    // Read through the untyped base, to show that the assignment changed the stored element and
    // not a copy.
    EXPECT_EQ(static_cast<const CObArray&>(array).GetAt(2), &one);

    CTypedPtrList<CObList, CThing*> list;
    list.AddTail(&one);
    list.AddTail(&two);
    list.AddHead(&three);
    std::vector<int> order;
    // GetNext returns the current element and moves pos on, so the loop has no step of its own;
    // pos becomes null after the last element.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) order.push_back(list.GetNext(pos)->m_n);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    EXPECT_NE(list.Find(&two), nullptr);
    EXPECT_EQ(list.RemoveTail()->m_n, 2);
    EXPECT_EQ(list.GetHead()->m_n, 3);

    CTypedPtrMap<CMapStringToOb, CString, CThing*> byName;
    byName.SetAt("one", &one);
    byName["two"] = &two;
    // Starts with a pointer that is not in the map, so that a failed lookup that wrote to it would
    // show.
    CThing* found = &three;
    EXPECT_FALSE(byName.Lookup("three", found));
    EXPECT_EQ(found, &three) << "a miss leaves the value alone";
    ASSERT_TRUE(byName.Lookup("two", found));
    EXPECT_EQ(found, &two);
    int sum = 0;
    // A map promises no order, so the loop checks each pair by its key and the sum, 1 + 2 = 3,
    // shows that both entries were visited.
    for (POSITION pos = byName.GetStartPosition(); pos != nullptr;) {
        CString key;
        CThing* value = nullptr;
        byName.GetNextAssoc(pos, key, value);
        sum += value->m_n;
        EXPECT_EQ(key == "one" ? 1 : 2, value->m_n);
    }
    EXPECT_EQ(sum, 3);
    EXPECT_TRUE(byName.RemoveKey("one"));
    EXPECT_EQ(byName.GetCount(), 1);

    CMapStringToPtr plain;
    LPCSTR noName = nullptr;
    plain.SetAt(noName, &three);  // a null name is the empty one
    void* pFound = nullptr;
    ASSERT_TRUE(plain.Lookup("", pFound));
    EXPECT_EQ(pFound, &three);
    EXPECT_TRUE(plain.Lookup(noName, pFound));

    CTypedPtrMap<CMapWordToPtr, WORD, CThing*> byNumber;
    byNumber.SetAt(7, &three);
    ASSERT_TRUE(byNumber.Lookup(7, found));
    EXPECT_EQ(found->m_n, 3);
}

// ---- the class list ------------------------------------------------------------------

TEST(ClassList, FindsAClassBySchemaAndMayLookUpFromTheCallback) {
    // The search passes its context pointer through unchanged and ends at the first class for
    // which the callback returns TRUE.
    auto bySchema = [](const CRuntimeClass* pClass, void* pContext) -> BOOL {
        return pClass->m_wSchema == *static_cast<UINT*>(pContext);
    };
    UINT schema = 7102;
    EXPECT_EQ(AfxFindRuntimeClass(bySchema, &schema), RUNTIME_CLASS(COtherThing));
    schema = 7101;
    EXPECT_EQ(AfxFindRuntimeClass(bySchema, &schema), RUNTIME_CLASS(CThing));
    schema = 7199;
    EXPECT_EQ(AfxFindRuntimeClass(bySchema, &schema), nullptr);
    EXPECT_EQ(AfxFindRuntimeClass(nullptr, nullptr), nullptr);

    // Looks in the class list again while the outer search is still going through it; a lock that
    // is held during the callback and cannot be taken twice would hang here.
    auto nested = [](const CRuntimeClass* pClass, void*) -> BOOL {
        return pClass == CRuntimeClass::FromName("COtherThing");
    };
    EXPECT_EQ(AfxFindRuntimeClass(nested, nullptr), RUNTIME_CLASS(COtherThing));
}

// ---- finding files ---------------------------------------------------------------------

class FindFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The results are ignored because the directories may remain from an earlier test; they
        // must exist before the files are written.
        CreateDirectoryA("C:\\finds", nullptr);
        // A directory whose name matches *.cfg, so that a search has to return it and mark it as a
        // directory.
        CreateDirectoryA("C:\\finds\\sub.cfg", nullptr);
        tvtest::WriteHostFile(tvtest::DriveC() + "/finds/alpha.cfg", "12345");
        tvtest::WriteHostFile(tvtest::DriveC() + "/finds/beta.cfg", "1");
        tvtest::WriteHostFile(tvtest::DriveC() + "/finds/gamma.txt", "");
    }

    struct Found {
        std::string path;
        std::string title;
        ULONGLONG length;
        BOOL directory;
        // The path alone is enough for sorting, since a search gives a path once; equality
        // compares all four fields.
        bool operator<(const Found& o) const { return path < o.path; }
        bool operator==(const Found& o) const = default;
    };
    static std::vector<Found> FindAll(LPCSTR pattern) {
        std::vector<Found> out;
        CFileFind finder;
        BOOL bMore = finder.FindFile(pattern);
        while (bMore) {
            // The result tells whether another match follows, not whether this step found one. The
            // current match must therefore be handled even when bMore has just become FALSE, or
            // the last file would be lost. With alpha.cfg as the only match, FindFile returns
            // TRUE, this call returns FALSE, and the entry is still added.
            bMore = finder.FindNextFile();
            if (finder.IsDots()) continue;
            out.push_back({static_cast<LPCSTR>(finder.GetFilePath()), static_cast<LPCSTR>(finder.GetFileTitle()),
                           finder.GetLength(), finder.IsDirectory()});
        }
        // The order in which a search returns files is not fixed, so sorting makes the comparison
        // stable.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FindFiles, EveryMatchOnceWithItsPathAndSize) {
    // The title is the name without its extension; the sizes 5 and 1 come from the texts "12345"
    // and "1", and a directory reports 0.
    EXPECT_EQ(FindAll("C:\\finds\\*.cfg"), (std::vector<Found>{{"C:\\finds\\alpha.cfg", "alpha", 5, FALSE},
                                                               {"C:\\finds\\beta.cfg", "beta", 1, FALSE},
                                                               {"C:\\finds\\sub.cfg", "sub", 0, TRUE}}));
    EXPECT_EQ(FindAll("C:\\finds\\gamma.txt"), (std::vector<Found>{{"C:\\finds\\gamma.txt", "gamma", 0, FALSE}}));
    EXPECT_TRUE(FindAll("C:\\finds\\*.none").empty());
    EXPECT_TRUE(FindAll("C:\\nowhere\\*.*").empty());
}

TEST_F(FindFiles, NothingIsFoundBeforeTheFirstStepOrAfterTheLast) {
    CFileFind finder;
    EXPECT_FALSE(finder.FindNextFile()) << "no search started";
    ASSERT_TRUE(finder.FindFile("C:\\finds\\alpha.cfg"));
    EXPECT_STREQ(finder.GetFileName(), "") << "FindNextFile gives the first file";
    EXPECT_FALSE(finder.FindNextFile()) << "one match: no more after it";
    EXPECT_STREQ(finder.GetFileName(), "alpha.cfg");
    CTime written;
    EXPECT_TRUE(finder.GetLastWriteTime(written));
    EXPECT_GT(written.GetTime(), 0);
    EXPECT_FALSE(finder.FindNextFile());
    // The second step goes past the only match, and the finder then has no current file, so name
    // and time are gone as well.
    EXPECT_STREQ(finder.GetFileName(), "");
    EXPECT_FALSE(finder.GetLastWriteTime(written));
}

// ---- file status ---------------------------------------------------------------------------

TEST(FileStatus, SetsTimesAndAttributesEvenOfAReadOnlyFile) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/status.dat", "abc");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus("C:\\status.dat", status));
    status.m_mtime = CTime(2020, 1, 2, 3, 4, 5);
    status.m_ctime = CTime(0);
    status.m_atime = CTime(0);
    status.m_attribute = CFile::readOnly;
    ASSERT_TRUE(CFile::SetStatus("C:\\status.dat", status));
    CFileStatus after;
    ASSERT_TRUE(CFile::GetStatus("C:\\status.dat", after));
    EXPECT_EQ(after.m_mtime, CTime(2020, 1, 2, 3, 4, 5));
    EXPECT_TRUE(after.m_attribute & CFile::readOnly);

    // New times on the read-only file: it stays read-only.
    status.m_mtime = CTime(2021, 6, 7, 8, 9, 10);
    // The attribute in status is still readOnly, so this call has to write a time to a file that
    // is protected and leave it protected.
    ASSERT_TRUE(CFile::SetStatus("C:\\status.dat", status));
    ASSERT_TRUE(CFile::GetStatus("C:\\status.dat", after));
    EXPECT_EQ(after.m_mtime, CTime(2021, 6, 7, 8, 9, 10));
    EXPECT_TRUE(after.m_attribute & CFile::readOnly);
    CFile file;
    // Shows that the attribute takes effect and is not just reported back.
    EXPECT_FALSE(file.Open("C:\\status.dat", CFile::modeWrite));

    status.m_attribute = CFile::normal;
    ASSERT_TRUE(CFile::SetStatus("C:\\status.dat", status));
    EXPECT_TRUE(file.Open("C:\\status.dat", CFile::modeWrite));
    file.Close();
    EXPECT_EQ(tvtest::ReadHostFile(tvtest::DriveC() + "/status.dat"), "abc");

    // The status itself is valid here, so the failure comes from the path alone.
    EXPECT_FALSE(CFile::SetStatus("C:\\missing.dat", status));
    EXPECT_FALSE(CFile::SetStatus(nullptr, status));
}

// ---- times ---------------------------------------------------------------------------------

TEST(TimeFormat, LongResultsAreKeptWhole) {
    CTime t(2021, 3, 4, 5, 6, 7);
    EXPECT_STREQ(t.Format("%A, %b %d %y %H:%M"), "Thursday, Mar 04 21 05:06");
    // The # flag drops leading zeros: 04 and 03 become 4 and 3.
    EXPECT_STREQ(t.Format("%#d.%#m."), "4.3.");
    std::string longFormat;
    std::string expected;
    // The 300-character format grows to 100 times "2021-", 500 characters, so a short fixed buffer
    // would cut it.
    for (int i = 0; i < 100; ++i) {
        longFormat += "%Y-";
        expected += "2021-";
    }
    EXPECT_EQ(std::string(t.Format(longFormat.c_str())), expected);
    // strftime returns 0 both for an empty result and for a buffer that is too small, so code that
    // retries with a larger buffer until it gets more than 0 would never finish here.
    EXPECT_STREQ(t.Format(""), "");
    EXPECT_STREQ(t.Format(nullptr), "");
}

// ---- OEM text ---------------------------------------------------------------------------------

TEST(OemText, AccentedLettersMoveBetweenTheCodePages) {
    struct Case {
        const char* ansi;
        const char* oem;
    };
    const Case cases[] = {
        {"plain ASCII 123", "plain ASCII 123"},
        {"\xE9t\xE9", "\x82t\x82"},        // e acute
        {"\xC4\xFC\xDF", "\x8E\x81\xE1"},  // A and u with diaeresis, sharp s
        {"\xA3\xF1", "\x9C\xA4"},          // pound sign, n tilde
        {"", ""},
    };
    for (const Case& c : cases) {
        CString s(c.ansi);
        // Converts the string in place, so the way back below starts from the OEM bytes and must
        // restore the original.
        s.AnsiToOem();
        EXPECT_STREQ(s, c.oem) << c.ansi;
        s.OemToAnsi();
        EXPECT_STREQ(s, c.ansi) << c.ansi;
    }
    CString euro("\x80");  // the euro sign has no place in the OEM page
    euro.AnsiToOem();
    // A character without a counterpart becomes "?", so this conversion cannot be undone and has
    // no way back in the test.
    EXPECT_STREQ(euro, "?");
}

}  // namespace

TEST(CStringParts, ExtractSubStringTakesThePartBetweenSeparators) {
    struct Case {
        const char* full;
        int part;
        BOOL found;
        const char* text;
    };
    // An empty part and a missing part both give empty text, and only the return value tells them
    // apart. In "A\n\nC", part 1 lies between two separators and is found empty; in "Title", part
    // 1 does not exist and gives FALSE. An empty string still has a part 0.
    constexpr Case kCases[] = {
        {"Open a file\nOpen", 0, TRUE, "Open a file"}, {"Open a file\nOpen", 1, TRUE, "Open"},
        {"Open a file\nOpen", 2, FALSE, ""},           {"Title", 0, TRUE, "Title"},
        {"Title", 1, FALSE, ""},                       {"A\n\nC", 1, TRUE, ""},
        {"A\n\nC", 2, TRUE, "C"},                      {"", 0, TRUE, ""},
    };
    for (const Case& c : kCases) {
        // Filled beforehand, so that a missing part has to clear the string and not just return
        // FALSE.
        CString part = "stale";
        EXPECT_EQ(AfxExtractSubString(part, c.full, c.part), c.found) << c.full << " " << c.part;
        EXPECT_EQ(part, c.text) << c.full << " " << c.part;
    }
    CString part;
    // The cases above use the default separator, the newline; here it is given.
    EXPECT_TRUE(AfxExtractSubString(part, "a|b", 1, '|'));
    EXPECT_EQ(part, "b");
}
