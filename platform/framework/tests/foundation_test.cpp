// Run-time classes, dynamic creation, CString, the collections and times.
#include <framework/afx.h>

#include <gtest/gtest.h>

// Test classes live outside an anonymous namespace: the class macros define
// members that a test may not use.
class CShape : public CObject {
    // The serial macro also brings run-time type information and creation by name, so CShape can
    // stand in for the weaker declarations in the tests below.
    DECLARE_SERIAL(CShape)
public:
    int m_nSides = 0;
    void Serialize(CArchive& ar) override {
        // One function serves both directions, and the archive's mode picks the branch. The field
        // order must therefore match between storing and loading.
        if (ar.IsStoring()) ar << m_nSides; else ar >> m_nSides;
    }
};
// The last argument is the schema number stored with the class. A class implemented without one
// does not count as serializable.
IMPLEMENT_SERIAL(CShape, CObject, 1)

class CSquare : public CShape {
    // CSquare inherits Serialize but declares no schema of its own. IsSerializable looks at the
    // object's own class, so it is false here although it is true for CShape.
    DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CPlain : public CObject {
    // This macro gives type information without a creation function, so CPlain answers IsKindOf
    // but cannot be made by name.
    DECLARE_DYNAMIC(CPlain)
};
IMPLEMENT_DYNAMIC(CPlain, CObject)

TEST(RuntimeClass, KindOfFollowsTheBaseChain) {
    CSquare square;
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CObject)));
    // CPlain shares the CObject base but is not on the chain CSquare, CShape, CObject, so the walk
    // ends without finding it.
    EXPECT_FALSE(square.IsKindOf(RUNTIME_CLASS(CPlain)));
    EXPECT_STREQ(square.GetRuntimeClass()->m_lpszClassName, "CSquare");
    // A failed downcast gives null instead of a wrongly typed pointer, so callers can test the
    // result.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CPlain, &square), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, &square), &square);
    EXPECT_TRUE(CShape().IsSerializable());
    EXPECT_FALSE(square.IsSerializable());
}

TEST(RuntimeClass, CreatesRegisteredClassesByName) {
    // The object comes from the heap and belongs to the caller, hence the delete once its class
    // has been checked.
    CObject* pOb = CRuntimeClass::CreateObject("CSquare");
    ASSERT_NE(pOb, nullptr);
    EXPECT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CSquare)));
    delete pOb;
    // The library's own classes are found in the same registry as the ones declared in this test.
    EXPECT_EQ(CRuntimeClass::FromName("CStringArray"), RUNTIME_CLASS(CStringArray));
    // Only dynamically creatable classes register; unknown names give null.
    EXPECT_EQ(CRuntimeClass::CreateObject("CPlain"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
}

TEST(CStringTest, SearchAndExtract) {
    CString s("Hello, World");
    // Indexes are zero-based: the two o's sit at 4 and 8, the comma at 5, the space at 6 and the W
    // at 7.
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('o', 5), 8);
    EXPECT_EQ(s.Find("World"), 7);
    // The search starts at the given index, and 8 is already past the W, so the word is not found.
    EXPECT_EQ(s.Find("World", 8), -1);
    EXPECT_EQ(s.Find('H', 100), -1);
    EXPECT_EQ(s.ReverseFind('o'), 8);
    // The argument is a set of characters. The comma at 5 comes before the space at 6, whatever
    // their order in the set.
    EXPECT_EQ(s.FindOneOf(" ,"), 5);
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Right(5), "World");
    EXPECT_EQ(s.Mid(7), "World");
    EXPECT_EQ(s.Mid(7, 100), "World");
    // A negative start counts as 0 and the length stays 2. Starts and lengths beyond the end are
    // cut to what is there.
    EXPECT_EQ(s.Mid(-3, 2), "He");
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.SpanIncluding("HeloW"), "Hello");
    EXPECT_EQ(s.SpanExcluding(","), "Hello");
}

TEST(CStringTest, EditingMembers) {
    CString s("  a-b-c  ");
    // Trim changes the string it is called on, so a copy is trimmed and s keeps its blanks for the
    // next check.
    EXPECT_EQ(CString(s).Trim(), "a-b-c");
    EXPECT_EQ(CString(s).TrimLeft(), "a-b-c  ");
    EXPECT_EQ(CString("xxhixx").Trim('x'), "hi");
    // The string names a set of characters to strip, not a prefix: both the angle and the square
    // brackets go.
    EXPECT_EQ(CString("<[hi]>").Trim("<>[]"), "hi");
    CString t("a-b-c");
    EXPECT_EQ(t.Replace('-', '+'), 2);
    EXPECT_EQ(t, "a+b+c");
    // The replacement is longer than the match, so the text grows from 5 to 7 characters while the
    // result still counts replacements.
    EXPECT_EQ(t.Replace("+", "--"), 2);
    EXPECT_EQ(t, "a--b--c");
    EXPECT_EQ(t.Remove('-'), 4);
    EXPECT_EQ(t, "abc");
    t.Insert(1, "XY");
    // An index past the end is cut to the length, so the mark is appended to "aXYbc" instead of
    // being lost.
    t.Insert(100, '!');
    EXPECT_EQ(t, "aXYbc!");
    t.Delete(1, 2);
    EXPECT_EQ(t, "abc!");
    // Case mapping reaches past ASCII: byte 0xE9 becomes 0xC9, its capital in the Western ANSI
    // code page.
    EXPECT_EQ(CString("abc\xe9").MakeUpper(), "ABC\xc9");
    EXPECT_EQ(CString("ABC").MakeLower(), "abc");
    EXPECT_EQ(CString("abc").MakeReverse(), "cba");
    EXPECT_EQ(CString('z', 3), "zzz");
}

TEST(CStringTest, ComparesAndConcatenates) {
    CString a("apple");
    EXPECT_EQ(a.Compare("apple"), 0);
    EXPECT_LT(a.Compare("banana"), 0);
    EXPECT_EQ(a.CompareNoCase("APPLE"), 0);
    EXPECT_TRUE(a < "b");
    EXPECT_EQ(a + " pie", "apple pie");
    EXPECT_EQ("big " + a, "big apple");
    EXPECT_EQ(a + '!', "apple!");
    // The cast picks the string constructor, which takes null as an empty string.
    CString b = static_cast<LPCSTR>(nullptr);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CStringTest, BufferAccess) {
    CString s;
    LPSTR p = s.GetBuffer(10);
    std::strcpy(p, "abc");
    // Without a length the string is measured up to the terminator that strcpy wrote, giving 3.
    // Until this call the stored length does not reflect the new text.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    p = s.GetBuffer(10);
    p[1] = 'Z';
    // An explicit length cuts the text there: the buffer holds "aZc" and 2 keeps "aZ".
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "aZ");
}

TEST(CStringTest, TokenizeWalksTheTokens) {
    CString s("  one, two,,three ");
    int pos = 0;
    std::vector<std::string> tokens;
    // Tokenize moves pos past the token and sets it to -1 when none is left. The test comes before
    // the body, so that last empty result is not stored. Runs of delimiters are skipped, so ",,"
    // yields no empty token.
    for (CString tok = s.Tokenize(", ", pos); pos != -1; tok = s.Tokenize(", ", pos)) tokens.emplace_back(tok);
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
}

struct FormatCase {
    const char* expected;
    const char* format;
};

TEST(CStringTest, FormatUsesWindowsSizes) {
    CString s;
    LONG l = -5;
    DWORD dw = 0xDEADBEEF;
    // LONG and DWORD are 32 bits wide even where the host's long has 64, so the formatter must
    // read %ld and %lX by Windows sizes.
    s.Format("%ld/%lu/%lX", l, dw, dw);
    EXPECT_EQ(s, "-5/3735928559/DEADBEEF");
    // I64 is the Microsoft prefix for 64-bit integers, and 1 << 40 is 1099511627776. Width 5 pads
    // 3.14 with one blank, which explains the two blanks in the result.
    s.Format("%I64d %5.2f %-4s| %c %%", static_cast<LONGLONG>(1) << 40, 3.14159, "ab", 'x');
    EXPECT_EQ(s, "1099511627776  3.14 ab  | x %");
    s.Format("%s", std::string(2000, 'q').c_str());
    EXPECT_EQ(s.GetLength(), 2000);
    s.AppendFormat("%03d", 7);
    EXPECT_EQ(s.Right(4), "q007");
    // Inserts are numbered, so arguments may be used out of order. %1!d! formats the first one as
    // an integer, and a plain %2 takes a string.
    s.FormatMessage("%2 then %1!d!", 42, "first");
    EXPECT_EQ(s, "first then 42");
}

TEST(CStringTest, LoadsStringsFromTheResourceChain) {
    CString s;
    ASSERT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, "Hello from the table");
    EXPECT_FALSE(s.LoadString(999));
    // The unsigned suffix selects the overload that takes a string id, so the format itself comes
    // from the table.
    s.Format(102u, 3, "x");
    EXPECT_EQ(s, "Value 3 of x");
    // The id travels inside the pointer value, and the constructor loads the resource instead of
    // reading text from that address.
    CString fromId(MAKEINTRESOURCE(101));
    EXPECT_EQ(fromId, "Hello from the table");
    char buf[8];
    // The size includes the terminator, so a buffer of 8 holds 7 characters and the text is cut
    // after "Hello f".
    EXPECT_EQ(AfxLoadString(101, buf, sizeof(buf)), 7);
    EXPECT_STREQ(buf, "Hello f");
}

TEST(Collections, ArraysGrowInsertAndRemove) {
    CStringArray a;
    a.Add("b");
    a.InsertAt(0, "a");
    // Index 4 lies past the two elements present, so the array grows to 5 and slots 2 and 3 are
    // empty strings.
    a.SetAtGrow(4, "e");
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[0], "a");
    EXPECT_EQ(a[1], "b");
    EXPECT_TRUE(a[2].IsEmpty());
    a.RemoveAt(1, 2);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetAt(2), "e");
    // The argument refers into the storage that the insertion shifts or reallocates, so its value
    // has to survive that move. The array goes from a, empty, e to a, a, a, empty, e.
    a.InsertAt(1, a[0], 2);  // inserting an element of the array itself
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[2], "a");
    a.RemoveAt(10);  // out of range: ignored
    EXPECT_EQ(a.GetSize(), 5);

    CDWordArray d;
    d.SetSize(3);
    d[2] = 9;
    EXPECT_EQ(d.GetUpperBound(), 2);
    EXPECT_EQ(d.GetData()[2], 9u);
}

TEST(Collections, ListsIterateAndEditByPosition) {
    CStringList list;
    list.AddTail("two");
    list.AddHead("one");
    // This position stays valid while neighbours are inserted around it, which the later
    // insertions and searches rely on.
    POSITION posThree = list.AddTail("three");
    list.InsertBefore(posThree, "two and a half");
    list.InsertAfter(posThree, "four");
    std::vector<std::string> forward;
    for (POSITION pos = list.GetHeadPosition(); pos;) forward.emplace_back(list.GetNext(pos));
    EXPECT_EQ(forward, (std::vector<std::string>{"one", "two", "two and a half", "three", "four"}));
    EXPECT_EQ(list.Find("three"), posThree);
    // The search begins after the given position, so the element found before is not found again.
    EXPECT_EQ(list.Find("three", posThree), nullptr);
    list.RemoveAt(posThree);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.RemoveTail(), "four");
    EXPECT_EQ(list.RemoveHead(), "one");
    // "two" and "two and a half" are left, and index 1 is the second of them.
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), "two and a half");
    EXPECT_EQ(list.FindIndex(5), nullptr);

    CObList obs;
    CShape shape;
    obs.AddTail(&shape);
    // The list keeps pointers and compares addresses. It does not delete its objects, so one on
    // the stack may be added.
    EXPECT_EQ(obs.Find(&shape), obs.GetHeadPosition());
}

TEST(Collections, MapsLookUpRemoveAndIterate) {
    CMapStringToString map;
    map.SetAt("one", "1");
    map["two"] = "2";
    // Setting an existing key replaces its value, so the count stays at 2.
    map.SetAt("one", "uno");
    CString value;
    EXPECT_TRUE(map.Lookup("one", value));
    EXPECT_EQ(value, "uno");
    EXPECT_FALSE(map.Lookup("ONE", value));
    EXPECT_EQ(map.GetCount(), 2);
    for (int i = 0; i < 100; ++i) {
        CString key;
        key.Format("k%d", i);
        map.SetAt(key, key);
    }
    int nSeen = 0;
    // GetNextAssoc advances pos and sets it to null after the last entry. The order is
    // unspecified, so the loop checks the number: 2 plus 100.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key;
        map.GetNextAssoc(pos, key, value);
        ++nSeen;
    }
    EXPECT_EQ(nSeen, 102);
    EXPECT_TRUE(map.RemoveKey("two"));
    EXPECT_FALSE(map.RemoveKey("two"));
    EXPECT_EQ(map.GetCount(), 101);

    CMapWordToPtr words;
    int x = 0;
    words[7] = &x;
    void* p = nullptr;
    EXPECT_TRUE(words.Lookup(7, p));
    EXPECT_EQ(p, &x);
    CMapPtrToPtr ptrs;
    ptrs.SetAt(&x, &x);
    EXPECT_TRUE(ptrs.Lookup(&x, p));
    CMapStringToOb empty;
    EXPECT_EQ(empty.GetStartPosition(), nullptr);
}

TEST(Geometry, RectArithmetic) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    r.DeflateRect(5, 5);
    EXPECT_EQ(r, CRect(15, 25, 105, 65));
    r.OffsetRect(CPoint(-15, -25));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    // After the move r is (0, 0, 90, 40), so the overlap ends at its right edge, 90, and at the
    // other's bottom, 20.
    CRect both = r & CRect(50, 10, 200, 20);
    EXPECT_EQ(both, CRect(50, 10, 90, 20));
    EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
    // The right and bottom edges lie outside, so x = 90 misses a rectangle 90 wide.
    EXPECT_FALSE(r.PtInRect(CPoint(90, 0)));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
}

// Wrapped and plain values compare both ways, const or not.
TEST(Geometry, ComparisonsOfWrappedAndPlainValues) {
    CRect r(1, 2, 3, 4);
    const CRect same(1, 2, 3, 4);
    const RECT plain{1, 2, 3, 5};
    EXPECT_TRUE(r == same);
    EXPECT_TRUE(same == r);
    EXPECT_FALSE(r != same);
    EXPECT_FALSE(r == plain);
    EXPECT_TRUE(r != plain);
    CPoint p(7, 8);
    const CPoint q(7, 9);
    EXPECT_TRUE(p != q);
    EXPECT_FALSE(q == p);
    // The inner parentheses keep the comma between the braces from splitting the macro's argument.
    EXPECT_TRUE((p == POINT{7, 8}));
    CSize z(2, 3);
    const CSize w(2, 3);
    EXPECT_TRUE(z == w);
    EXPECT_FALSE(w != z);
    EXPECT_TRUE((z != SIZE{3, 2}));
}

TEST(Times, PartsSpansAndFormats) {
    CTime t(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetDayOfWeek(), 5);  // a Thursday
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-02-29 13:05:09");
    EXPECT_EQ(t.Format("%#d.%#m."), "29.2.");
    CTime later = t + CTimeSpan(1, 2, 3, 4);
    // The span is 93784 seconds. GetHours gives the part left after whole days, so 2 and not 26.
    CTimeSpan span = later - t;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.Format("%D:%H:%M:%S"), "1:02:03:04");
    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st), t);
}
