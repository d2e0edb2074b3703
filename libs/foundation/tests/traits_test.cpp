// Traits and the trait manager: names, linking, reading and writing through
// the cache, the changed flag and the configuration commands without
// dialogs; the trait types' text forms as another reader sees the file;
// colour values; trait streams.
#include "testsupport.h"

#include <foundation/traitstream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using foundtest::Ini;
using foundtest::Manager;
using foundtest::Stored;

// Element classes of streams: distinct schema numbers make them findable.
class HostName : public TraitString {
    DECLARE_SERIAL(HostName)
public:
    HostName() = default;
    explicit HostName(const char* name) : TraitString(name) {}
    ~HostName() override = default;
};
// 21 is the number a stream writes under :CLSID and by which the manager finds the class again.
// Tests below also write it into files as text, so both must change together.
IMPLEMENT_SERIAL(HostName, TraitString, 21)

class Spot : public TraitPoint {
    DECLARE_SERIAL(Spot)
public:
    Spot() = default;
    ~Spot() override = default;
};
// A number different from HostName's, so that a file can name an element of the wrong class.
IMPLEMENT_SERIAL(Spot, TraitPoint, 22)

namespace {

constexpr char kFile[] = "C:\\TRAITS.CFG";
constexpr char kOther[] = "C:\\OTHER.CFG";
// The tests expect the string resources Hosts, Fore and Back behind these three ids.
constexpr UINT IDS_HOSTS = 200;
constexpr UINT IDS_FORE = 201;
constexpr UINT IDS_BACK = 202;

class TestApp : public CWinApp {
public:
    // Directs the profile calls to kFile, the same file that Put writes and Stored reads by
    // default.
    TestApp() : CWinApp("Traits") { m_pszProfileName = kFile; }
};

// Writes to the file past the manager and its cache, so tests use it both for the starting content
// and for changes made by another program.
void Put(const char* section, const char* entry, const char* value, const char* file = kFile) {
    ::WritePrivateProfileStringA(section, entry, value, file);
}

class Traits : public ::testing::Test {
protected:
    void SetUp() override { foundtest::FreshDriveC(); }
    // Built anew for each test, so a test may change the profile name without affecting the next
    // one.
    TestApp app;
};

// ---- descriptors ----------------------------------------------------------------------------

TEST_F(Traits, DescriptorsJoinWithAColonAndKeepTheLastId) {
    Descriptor entry("E");
    EXPECT_STREQ(entry + "MinPos", "E:MinPos");
    EXPECT_STREQ(entry + CString("Number"), "E:Number");
    // Adding an id appends the text of its string resource and keeps the number, so the result can
    // be used as a name and as an id.
    Descriptor withId = entry + IDS_HOSTS;
    EXPECT_EQ(static_cast<UINT>(withId), IDS_HOSTS);
    EXPECT_STREQ(withId, "E:Hosts");
    Descriptor fromId(IDS_HOSTS);
    EXPECT_STREQ(fromId, "Hosts");
    EXPECT_EQ((Descriptor("S") + fromId).Id(), IDS_HOSTS);
    // An id without a string is an empty name.
    EXPECT_STREQ(Descriptor(9999u), "");
    Descriptor assigned;
    assigned = IDS_FORE;
    EXPECT_STREQ(assigned, "Fore");
    assigned = "Plain";
    // Assigning a text clears the id; otherwise the descriptor would still answer to IDS_FORE
    // under its new name.
    EXPECT_EQ(assigned.Id(), 0u);
    EXPECT_STREQ(assigned, "Plain");
}

// ---- linking, reading and writing ---------------------------------------------------------------

TEST_F(Traits, FlagZeroIsNeverListedReadOrWritten) {
    Manager manager;
    Put("S", "E", "9");
    {
        TraitInt t(3);
        t.Create("S", "E", 0);
        // The file holds 9, but with flag 0 Create does not read it, and the trait keeps 3.
        EXPECT_EQ(static_cast<int>(t), 3);
        EXPECT_EQ(manager.TraitCount(), 0);
        t = 4;
        manager.WriteBack();
        EXPECT_EQ(Stored(kFile, "S", "E"), "9");
        // Its own Write is a manager write: cached, marked, not in the file.
        t.Write();
        EXPECT_TRUE(manager.IsChanged());
        EXPECT_EQ(Stored(kFile, "S", "E"), "9");
        t.Read();
        // Read takes the 4 that Write left in the cache, although the file still says 9.
        EXPECT_EQ(static_cast<int>(t), 4);
    }
    // The trait has been destroyed by now, and with flag 0 that writes nothing either.
    EXPECT_EQ(Stored(kFile, "S", "E"), "9");
}

TEST_F(Traits, FlagOneReadsAtCreateAndWritesOnDestructionEvenUnchanged) {
    Manager manager;
    Put("S", "E", "9");
    {
        TraitInt t(3);
        t.Create("S", "E", 1);
        EXPECT_EQ(static_cast<int>(t), 9);
        EXPECT_EQ(manager.TraitCount(), 1);
        // The trait still holds the 9 it read at Create. Its destructor writes that back and so
        // replaces this 1.
        Put("S", "E", "1");  // someone else's change
    }
    EXPECT_EQ(Stored(kFile, "S", "E"), "9");
    EXPECT_EQ(manager.TraitCount(), 0);
    // The write on destruction goes to the file and does not count as a pending change.
    EXPECT_FALSE(manager.IsChanged());
    // A missing entry reads the value the trait was made with and gets it.
    { TraitInt five(5); five.Create("S", "Missing", 1); EXPECT_EQ(static_cast<int>(five), 5); }
    EXPECT_EQ(Stored(kFile, "S", "Missing"), "5");
}

TEST_F(Traits, AnInactiveManagerReadsAndListsNothingAndWritesStraightToTheFile) {
    Manager manager(0);
    Put("S", "E", "9");
    {
        TraitInt t(4);
        t.Create("S", "E", 1);
        // Although the flag is 1, an inactive manager does not read the 9, so the trait keeps its
        // own 4.
        EXPECT_EQ(static_cast<int>(t), 4);
        EXPECT_EQ(manager.TraitCount(), 0);
        EXPECT_TRUE(manager.WriteProfileInt("S", "X", 7));
        EXPECT_EQ(Stored(kFile, "S", "X"), "7");
        EXPECT_EQ(manager.Cache().Count(), 0);
        // Reading through the inactive manager still works: the value comes from the file, since
        // the cache is empty.
        EXPECT_STREQ(manager.GetProfileString("S", "E", ""), "9");
    }
    // The file still has 9 after the trait is gone, so its 4 was not written on destruction.
    EXPECT_EQ(Stored(kFile, "S", "E"), "9");
    EXPECT_FALSE(manager.IsChanged());
}

TEST_F(Traits, NoManagerLeavesATraitUnmanaged) {
    Put("S", "E", "9");
    TraitInt t(2);
    t.Create("S", "E", 1);
    EXPECT_FALSE(t.IsManaged());
    EXPECT_EQ(static_cast<int>(t), 2);
}

TEST_F(Traits, ATraitCreatedAgainIsListedOnce) {
    Manager manager;
    {
        TraitInt t(1);
        t.Create("S", "A", 1);
        t.Create("S", "B", 1);
        EXPECT_EQ(manager.TraitCount(), 1);
        // Creating the trait again with flag 0 takes it off the manager's list, and the next
        // Create with flag 1 puts it back.
        t.Create("S", "C", 0);
        EXPECT_EQ(manager.TraitCount(), 0);
        t.Create("S", "D", 1);
    }
    EXPECT_EQ(manager.TraitCount(), 0);
    // The trait no longer exists here, so it must have left the list when it was destroyed, or
    // this would use a dead object. The 1 under D comes from its destructor.
    manager.WriteBack();
    EXPECT_EQ(Stored(kFile, "S", "D"), "1");
}

TEST_F(Traits, TwoTraitsOnOneEntryLeaveTheOldersValue) {
    Manager manager;
    TraitInt older(1);
    older.Create("S", "E", 1);
    TraitInt newer(2);
    newer.Create("S", "E", 1);
    older = 10;
    newer = 20;
    manager.WriteBack();
    // Both traits are listed for the same entry. The one created first decides what the file
    // holds, even though 20 was assigned later.
    EXPECT_EQ(Stored(kFile, "S", "E"), "10");
}

TEST_F(Traits, ManagerWritesCompareWithWhatTheFileHolds) {
    Manager manager;
    Put("S", "Seven", "7");
    Put("S", "Text", "abc");
    // Equal to what is stored (a missing entry counts as 0 or empty): nothing changes.
    EXPECT_TRUE(manager.WriteProfileInt("S", "Absent", 0));
    EXPECT_TRUE(manager.WriteProfileString("S", "AbsentText", ""));
    EXPECT_FALSE(manager.IsChanged());
    // Different from the file, though not cached yet: stored and marked.
    EXPECT_TRUE(manager.WriteProfileInt("S", "Seven", 0));
    EXPECT_TRUE(manager.IsChanged());
    // A manager write stays in the cache, and the file keeps its 7 until Write is called.
    EXPECT_EQ(Stored(kFile, "S", "Seven"), "7");
    // Writing an empty text over abc is a real change. Comparing it with an entry that is merely
    // not cached yet would miss it.
    EXPECT_TRUE(manager.WriteProfileString("S", "Text", ""));
    manager.Write();
    EXPECT_FALSE(manager.IsChanged());
    EXPECT_EQ(Stored(kFile, "S", "Seven"), "0");
    EXPECT_EQ(Stored(kFile, "S", "Text"), "");
}

TEST_F(Traits, CachedIntegersParseAsAStreamDoes) {
    Manager manager;
    struct Case {
        const char* text;
        int expected;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42x" gives 42. Without any digits the default 99 is returned, and a number that is too large
    // ends at 2147483647.
    const Case cases[] = {{" 42x", 42}, {"-7", -7}, {"+3", 3}, {"abc", 99}, {"", 99}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        // The text goes straight into the cache, so it is the manager's own parsing that is
        // tested.
        manager.Cache().SetString("N", "V", c.text);
        EXPECT_EQ(static_cast<int>(manager.GetProfileInt("N", "V", 99)), c.expected) << c.text;
    }
}

TEST_F(Traits, AskSaveSaveAndNewFollowTheChangedFlagAndTheName) {
    Manager manager;
    EXPECT_STREQ(manager.FileName(), "default.cfg");
    // Nothing has changed and the file has a name, so the answer is No without a question, as the
    // counter below confirms.
    EXPECT_EQ(manager.AskSave(), IDNO);
    EXPECT_EQ(manager.asked, 0);
    // Save writes every cached entry, also those only read.
    Put("S", "Read", "r");
    // This read puts "r" into the cache. The Save below writes it back over the change made to the
    // file in between.
    manager.GetProfileString("S", "Read", "");
    Put("S", "Read", "someone else's");
    manager.WriteProfileInt("S", "Changed", 5);
    manager.askAnswer = IDNO;
    EXPECT_EQ(manager.AskSave(), IDNO);
    EXPECT_EQ(manager.asked, 1);
    // Answering No does not drop the changes: the flag stays set and a later Save still writes
    // them.
    EXPECT_TRUE(manager.IsChanged());
    EXPECT_EQ(manager.Save(), IDYES);
    EXPECT_FALSE(manager.IsChanged());
    EXPECT_EQ(Stored(kFile, "S", "Changed"), "5");
    EXPECT_EQ(Stored(kFile, "S", "Read"), "r");
    // Untitled is always asked about; Yes turns into Save As.
    manager.SetFileName(nullptr);
    manager.askAnswer = IDYES;
    EXPECT_EQ(manager.AskSave(), IDYES);
    EXPECT_EQ(manager.asked, 2);
    // The name was empty before; this one is the test manager's openName, given as the answer of
    // the file dialog.
    EXPECT_STREQ(manager.FileName(), "default.cfg");
    // New re-reads every trait: what the profile gives, the default for none.
    TraitInt t(8);
    t.Create("S", "Fresh", 1);
    t = 9;
    manager.askAnswer = IDCANCEL;
    manager.SetChanged();
    manager.New();
    // Cancel stops New before it touches any trait, so the unsaved 9 is still there.
    EXPECT_EQ(static_cast<int>(t), 9);
    manager.askAnswer = IDNO;
    manager.New();
    EXPECT_STREQ(manager.FileName(), "");
}

TEST_F(Traits, ResetBringsBackTheValueOfCreate) {
    Manager manager;
    TraitString s("made");
    s = "assigned";
    // With no entry in the file, the value held at this moment becomes the one Reset returns to,
    // not the one from the constructor.
    s.Create("S", "Str", 1);
    s = "changed";
    manager.Reset();
    EXPECT_STREQ(s, "assigned");
}

TEST_F(Traits, ClassNumbersAreSchemaNumbers) {
    Manager manager;
    EXPECT_EQ(manager.GetRuntimeClass(21), RUNTIME_CLASS(HostName));
    EXPECT_EQ(manager.GetRuntimeClass(22), RUNTIME_CLASS(Spot));
    // MFC gives 65535 to classes without IMPLEMENT_SERIAL. Many classes can share it, so it must
    // not find any of them.
    EXPECT_EQ(manager.GetRuntimeClass(65535), nullptr);
    EXPECT_EQ(manager.GetRuntimeClass(0), nullptr);
    EXPECT_EQ(manager.GetRuntimeClass(4711), nullptr);
}

// ---- text forms ---------------------------------------------------------------------------------

TEST_F(Traits, TextFormsAsAnotherReaderSeesThem) {
    Manager manager;
    {
        TraitRect rect(CRect(1, 2, 300, 400));
        rect.Create("Forms", "Rect", 1);
        TraitLogFont font;
        font.Create("Forms", "Font", 1);
        WINDOWPLACEMENT wp = {};
        // The size of a WINDOWPLACEMENT: three 4-byte fields, two points of 8 bytes and a
        // rectangle of 16 make 44.
        wp.length = 44;
        wp.showCmd = 1;
        wp.ptMinPosition = {-1, -2};
        wp.ptMaxPosition = {3, 4};
        wp.rcNormalPosition = {5, 6, 700, 800};
        TraitWindowPlacement placement;
        placement.Create("Forms", "Place", 1);
        // Assigned after Create, because Create with flag 1 reads the entry and would replace a
        // value set before. The destructors at the end of the block write the texts checked below.
        placement = wp;
        TraitColor color(ColorAtt(ColorRef(0ul), ColorRef(0x00ffffffUL)));
        color.Create("Forms", "Color", 1);
    }
    EXPECT_EQ(Ini(kFile, "Forms", "Rect"), "1, 2, 300, 400");
    // The face comes first, then the LOGFONT fields from last to first: 34 is lfPitchAndFamily,
    // 400 is lfWeight and the closing -11 is lfHeight.
    EXPECT_EQ(Ini(kFile, "Forms", "Font"), "Arial, 34, 0, 0, 0, 0, 0, 0, 0, 400, 0, 0, 0, -11");
    // The main entry holds length, flags and showCmd. The two points and the rectangle go into
    // entries of their own, named after this one.
    EXPECT_EQ(Ini(kFile, "Forms", "Place"), "44, 0, 1");
    EXPECT_EQ(Ini(kFile, "Forms", "Place:MinPos"), "-1, -2");
    EXPECT_EQ(Ini(kFile, "Forms", "Place:MaxPos"), "3, 4");
    EXPECT_EQ(Ini(kFile, "Forms", "Place:NormalPos"), "5, 6, 700, 800");
    EXPECT_EQ(Ini(kFile, "Forms", "Color"), "00000000, 00ffffff");
}

TEST_F(Traits, ReadingTakesTheFieldsThereAre) {
    Manager manager;
    struct Case {
        const char* text;
        CPoint expected;
    };
    // Empty fields are skipped, so in "10,,20" the 20 becomes y. A field that is no number reads
    // as 0, and a field that is absent leaves the point's -1 in place.
    const Case cases[] = {{"10,,20", {10, 20}}, {"7", {7, -1}}, {"", {-1, -1}}, {"a, -5", {0, -5}}, {",,3", {3, -1}}};
    for (const Case& c : cases) {
        Put("P", "Pt", c.text);
        // Without this, Read would return the text of the previous case from the cache. Flag 0 at
        // Create likewise keeps the point from writing the entry when it is destroyed.
        manager.Cache().RemoveAll();
        TraitPoint point(CPoint(-1, -1));
        point.Create("P", "Pt", 0);
        point.Read();
        EXPECT_EQ(point.x, c.expected.x) << c.text;
        EXPECT_EQ(point.y, c.expected.y) << c.text;
    }
    // A placement whose sub-entries are missing reads zeros for them.
    Put("P", "Wp", "44, 2, 3");
    TraitWindowPlacement placement;
    placement.Create("P", "Wp", 1);
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.flags, 2u);
    EXPECT_EQ(placement.showCmd, 3u);
    EXPECT_EQ(placement.rcNormalPosition.right, 0);
}

TEST_F(Traits, AFontReadsItsFaceAndNumbersAndKeepsItselfOnAnEmptyText) {
    Manager manager;
    Put("F", "Font", "Courier New, 49, 1, 2, 3, 260, 1, 0, 1, 700, 0, 0, 8, -16");
    TraitLogFont font;
    font.Create("F", "Font", 0);
    font.Read();
    EXPECT_STREQ(font.lfFaceName, "Courier New");
    EXPECT_EQ(font.lfPitchAndFamily, 49);
    // The field is a single byte, so 260 is stored as 260 - 256 = 4.
    EXPECT_EQ(font.lfCharSet, 260 & 0xFF);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfWidth, 8);
    EXPECT_EQ(font.lfHeight, -16);
    Put("F", "Font", "");
    manager.Cache().RemoveAll();
    LOGFONT before = font;
    font.Read();
    // Compares the whole structure by its bytes, so a change to any field by the empty text would
    // show.
    EXPECT_EQ(std::memcmp(&before, static_cast<LOGFONT*>(&font), sizeof before), 0);
    Put("F", "Font", std::string(40, 'x').c_str());
    manager.Cache().RemoveAll();
    font.Read();
    // lfFaceName has 32 characters including the terminator, so 31 of the 40 remain.
    EXPECT_EQ(std::strlen(font.lfFaceName), 31u);
}

TEST_F(Traits, AChangedFontIsReadBackWithItsNewFace) {
    {
        Manager manager;
        TraitLogFont font;
        font.Create("F", "Font", 1);
        std::strcpy(font.lfFaceName, "Times New Roman");
    }
    // The first manager and its cache ended with the block, so the face can only come from the
    // file.
    Manager manager;
    TraitLogFont font;
    font.Create("F", "Font", 1);
    EXPECT_STREQ(font.lfFaceName, "Times New Roman");
}

// ---- colours --------------------------------------------------------------------------------

TEST(Colors, TextsGiveTheValuesTheySpell) {
    struct Case {
        const char* text;
        unsigned long value;
        const char* written;
    };
    // Texts are read as hexadecimal with blanks around them ignored. A letter that is no hex digit
    // spoils its number, so "12zz" gives 0, but a blank ends it, so "12 zz" gives 0x12. More than
    // eight digits end at the largest value, and colour names and negative numbers give 0.
    const Case cases[] = {
        {"ff", 0xFF, "000000ff"},         {" 00d53b ", 0xD53B, "0000d53b"},   {"ffffffff", 0xFFFFFFFF, "ffffffff"},
        {"Black", 0, "00000000"},         {"black", 0, "00000000"},           {"", 0, "00000000"},
        {"12zz", 0, "00000000"},          {"12 zz", 0x12, "00000012"},       {"123456789", 0xFFFFFFFF, "ffffffff"}, {"-5", 0, "00000000"},
    };
    for (const Case& c : cases) {
        ColorRef color(c.text);
        EXPECT_EQ(static_cast<unsigned long>(color), c.value) << c.text;
        EXPECT_STREQ(CString(color), c.written) << c.text;
    }
}

TEST(Colors, PairsSplitAtBlanksCommasAndTabs) {
    ColorAtt one("ff");
    EXPECT_EQ(static_cast<unsigned long>(one.fg()), 0xFFu);
    EXPECT_EQ(static_cast<unsigned long>(one.bg()), 0u);
    ColorAtt both("ff,00ffffff");
    EXPECT_EQ(static_cast<unsigned long>(both.bg()), 0xFFFFFFu);
    // Only the first two values count; the 3 is ignored.
    ColorAtt tabbed("1\t2 3");
    EXPECT_EQ(static_cast<unsigned long>(tabbed.fg()), 1u);
    EXPECT_EQ(static_cast<unsigned long>(tabbed.bg()), 2u);
    ColorAtt written(ColorRef(0x123456ul), ColorRef(0xABCDEFul));
    EXPECT_STREQ(CString(written), "00123456, 00abcdef");
    // The written form is read back to an equal pair, which is what a trait needs to survive in a
    // file.
    EXPECT_TRUE(ColorAtt(CString(written)) == written);
    EXPECT_TRUE(ColorAtt("1, 2") != ColorAtt("1, 3"));
}

TEST_F(Traits, AColourSetNamesItsElementsUnderItsEntry) {
    Manager manager;
    ColorData data[] = {{Descriptor(IDS_FORE), ColorAtt("ff, 00")}, {Descriptor(IDS_BACK), ColorAtt("00, ff00")}};
    {
        TraitColors colors;
        // The elements are set before Create, which then gives each an entry made of the set's own
        // entry and the element's name.
        colors.Set(data, 2);
        colors.Create("C", "Screen", 1);
        EXPECT_STREQ(colors.Element(0).GetEntry(), "Screen:Fore");
        EXPECT_EQ(colors.Element(1).GetEntry().Id(), IDS_BACK);
        EXPECT_EQ(static_cast<unsigned long>(colors(IDS_BACK).bg()), 0xFF00u);
        // An id that no element has gives the first element instead of failing, so an assignment
        // through an unknown id would change that one.
        EXPECT_EQ(&colors(9999), &colors[0]);
        colors(IDS_FORE) = ColorAtt("1, 2");
    }
    // The elements' writes wait in the cache for the next Save.
    EXPECT_EQ(Stored(kFile, "C", "Screen:Fore"), "<none>");
    EXPECT_TRUE(manager.IsChanged());
    manager.Save();
    EXPECT_EQ(Ini(kFile, "C", "Screen:Fore"), "00000001, 00000002");
    // Back was not changed by the test, but it is written with its starting colours as well.
    EXPECT_EQ(Ini(kFile, "C", "Screen:Back"), "00000000, 0000ff00");
}

// ---- streams --------------------------------------------------------------------------------

void StoreHosts(std::initializer_list<const char*> names) {
    TraitOStream out(RUNTIME_CLASS(HostName));
    out.Create("H", "E");
    for (const char* name : names) {
        Trait* p = new HostName(name);
        // The stream takes the pointer by reference, becomes the owner and sets it to null. After
        // a successful store the caller must not delete the element.
        out << p;
        EXPECT_EQ(p, nullptr) << name;
    }
}

std::vector<std::string> LoadHosts(TraitIStream& in, int max = 10) {
    std::vector<std::string> names;
    for (int i = 0; i < max; ++i) {
        // Next hands over a new element that the caller must delete. Null marks the end of the
        // stream.
        std::unique_ptr<Trait> p(in.Next());
        if (!p) break;
        // The cast holds only because the tests give this function streams limited to HostName.
        names.push_back(static_cast<const char*>(*static_cast<HostName*>(p.get())));
    }
    return names;
}

TEST_F(Traits, AStreamStoresNumberedElementsWithTheirClassesAndCount) {
    Manager manager;
    StoreHosts({"alpha", "beta", "gamma"});
    // No Save comes before this: unlike the elements of a colour set, the stream's entries are in
    // the file once StoreHosts has returned.
    EXPECT_EQ(Ini(kFile, "H", "E:Number"), "3");
    EXPECT_EQ(Ini(kFile, "H", "E1"), "alpha");
    EXPECT_EQ(Ini(kFile, "H", "E3"), "gamma");
    EXPECT_EQ(Ini(kFile, "H", "E2:CLSID"), "21");
}

TEST_F(Traits, FewerElementsOverMoreLeaveTheRestUncountedAndUnread) {
    Manager manager;
    StoreHosts({"a", "b", "c", "d", "e"});
    StoreHosts({"x", "y"});
    EXPECT_EQ(Ini(kFile, "H", "E:Number"), "2");
    // The shorter store overwrites E1 and E2 and the count, while E3 to E5 stay in the file. Only
    // the count keeps a reader away from them.
    EXPECT_EQ(Ini(kFile, "H", "E5"), "e");
    TraitIStream in(RUNTIME_CLASS(HostName));
    in.Create("H", "E");
    EXPECT_EQ(LoadHosts(in), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(in.Next(), nullptr);
    // Asking again after the end gives null again; the stream does not start over.
    EXPECT_EQ(in.Next(), nullptr);
}

TEST_F(Traits, LoadSkipsUnknownNumbersAndWrongClasses) {
    Manager manager;
    Put("H", "E:Number", "4");
    Put("H", "E1", "unknown");
    Put("H", "E1:CLSID", "4711");
    Put("H", "E2", "3, 4");
    Put("H", "E2:CLSID", "22");  // a Spot, not a HostName
    Put("H", "E3", "zero");
    Put("H", "E3:CLSID", "0");
    Put("H", "E4", "kept");
    Put("H", "E4:CLSID", "21");
    TraitIStream in(RUNTIME_CLASS(HostName));
    in.Create("H", "E");
    // E1 has a number no class carries, E2 is a Spot and E3 has the number 0. Each is skipped
    // without ending the stream, so the fourth element is still reached.
    EXPECT_EQ(LoadHosts(in), (std::vector<std::string>{"kept"}));
    // Any trait class: the point is given too, with its value.
    TraitIStream any;
    any.Create("H", "E");
    std::unique_ptr<Trait> first(any.Next());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(Spot)));
    EXPECT_EQ(static_cast<Spot*>(first.get())->y, 4);
}

TEST_F(Traits, ADamagedCountEndsAtTheLargestStreamAndAddsNoEntries) {
    Manager manager;
    Put("H", "E:Number", "2000000000");
    Put("H", "E5000", "far");
    Put("H", "E5000:CLSID", "21");
    TraitIStream in(RUNTIME_CLASS(HostName));
    in.Create("H", "E");
    // The count in the file is cut down to kMaxElements. Element 5000 lies beyond that, so Next
    // ends with null without finding it.
    EXPECT_EQ(in.GetCount(), TraitStream::kMaxElements);
    EXPECT_EQ(in.Next(), nullptr);
    manager.Save();
    // Next looked up many entries that do not exist. None of them may stay in the cache, or Save
    // would write them all to the file.
    EXPECT_EQ(Stored(kFile, "H", "E1:CLSID"), "<none>");
}

TEST_F(Traits, AfterOpenLoadStartsAtTheNewFilesFirstElement) {
    Manager manager;
    manager.SetFileName(kFile);
    StoreHosts({"a1", "a2"});
    // The other file, as another program left it.
    Put("H", "E:Number", "3", kOther);
    for (const char* n : {"1", "2", "3"}) {
        Put("H", (std::string("E") + n).c_str(), (std::string("b") + n).c_str(), kOther);
        Put("H", (std::string("E") + n + ":CLSID").c_str(), "21", kOther);
    }
    TraitIStream in(RUNTIME_CLASS(HostName));
    in.Create("H", "E");
    // Stops after one element on purpose, so that the stream stands in the middle of the list when
    // the other file is opened.
    EXPECT_EQ(LoadHosts(in, 1), (std::vector<std::string>{"a1"}));
    manager.openName = kOther;
    app.m_pszProfileName = kOther;  // what a derived SetFileName does
    EXPECT_EQ(manager.Open(), IDYES);
    // Had the position been kept, the list would begin with b2.
    EXPECT_EQ(LoadHosts(in), (std::vector<std::string>{"b1", "b2", "b3"}));
    // After a Reset there is nothing, and the count 0 is what goes back.
    manager.Reset();
    EXPECT_EQ(in.Next(), nullptr);
}

TEST_F(Traits, StoreWithoutAnActiveManagerLeavesTheElementWithTheCaller) {
    auto tryStore = [] {
        TraitOStream out;
        out.Create("H", "E");
        Trait* p = new HostName("kept");
        // The store is refused, the pointer is left alone and nothing is counted, so the element
        // still belongs to the caller, who deletes it.
        EXPECT_FALSE(out.Put(p));
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(out.GetCount(), 0);
        delete p;
    };
    tryStore();
    {
        Manager inactive(0);
        tryStore();
    }
    EXPECT_EQ(Stored(kFile, "H", "E1"), "<none>");
    // A wrong class, and a class without dynamic creation, are refused too.
    Manager manager;
    TraitOStream out(RUNTIME_CLASS(HostName));
    out.Create("H", "E");
    Trait* spot = new Spot;
    // The manager is active now; the refusal comes from the stream's class, since a Spot is not a
    // HostName.
    EXPECT_FALSE(out.Put(spot));
    delete spot;
    Trait* colors = new TraitColors;
    TraitOStream any;
    any.Create("H", "F");
    // This stream names no class, but an element that cannot be created from its class could not
    // be loaded again, so it is not stored.
    EXPECT_FALSE(any.Put(colors));
    delete colors;
}

}  // namespace
