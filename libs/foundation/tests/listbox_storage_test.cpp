// The list box's rows in a compound file: what Save leaves (read by
// python3-olefile), what Load takes back, files made by libgsf's gsf from
// a folder tree, a file of another column count refused, and rows whose
// stored cell count differs from the file's column count.
#include <foundation/tvlistbox.h>

#include <platform/storage.h>

#include "testsupport.h"
#include "widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lists are saved to one compound file and checked from two sides: by loading them into another
// list, and by having outside tools read or build the same bytes. The caller names a storage,
// which holds a ColNum stream and one ROWn storage per row, with that row's cell count, item data
// and one fixed-size stream per cell. The number of rows is not stored. The outside tools are
// optional, so tests skip the parts that need them.
const std::string kPython = "/usr/bin/python3";
// A missing interpreter also gives a nonzero status, so it counts as a missing module.
bool HaveOlefile() { return std::system((kPython + " -c 'import olefile' 2>/dev/null").c_str()) == 0; }
bool HaveGsf() { return std::system("command -v gsf >/dev/null 2>&1") == 0; }

class ListStorage : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    foundtest::HostWindow host{400, 300};
    // The list is given this Windows path; outside programs reach the same file through
    // foundtest::HostPath.
    const char* file = "C:\\ROWS.STG";

    void TearDown() override { foundtest::DeleteTempMaps(); }

    // A failed ASSERT returns from this helper only; the calling test goes on.
    void Make(CTVListBox& list, const char* title) {
        ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 300, 200), &host, 100, title));
    }
    static std::vector<std::string> Rows(CTVListBox& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            std::string row;
            for (int c = 0; c < list.GetColumnCount(); ++c) row += (c ? "|" : "") + std::string(list.GetString(i, c));
            out.push_back(row);
        }
        return out;
    }
    // The file's elements under a storage, with stream sizes, as olefile lists them.
    std::string Listing(const std::string& below) {
        // Only streams (type 2) have a size. A storage prints its name and an empty string, which
        // leaves a space at the line's end, as in "L \n".
        return tvtest::CommandOutput(kPython +
                                        " -c \"import olefile,sys\n"
                                        "o=olefile.OleFileIO(sys.argv[1])\n"
                                        "for e in sorted(o.listdir(streams=True,storages=True)):\n"
                                        "  p='/'.join(e)\n"
                                        "  if p.startswith(sys.argv[2]): print(p, o.get_size(p) if o.get_type(p)==2 else '')\n\" '" +
                                        foundtest::HostPath(file) + "' '" + below + "'");
    }
};

TEST_F(ListStorage, SavedRowsLoadBackWithTheirWordsAndStaleRowsGo) {
    CTVListBox five;
    Make(five, "Name\tSize\tKind");
    for (int i = 0; i < 5; ++i) five.AddString(("row" + std::to_string(i) + "\t%d" + std::to_string(i - 5) + "\tx").c_str(), i, 0);
    // Starts at 1 so that the 0 checked below must have been written by Save.
    LONG code = 1;
    // Five rows go in first, so the later save of three to the same storage has to remove ROW3 and
    // ROW4.
    ASSERT_TRUE(five.Save(file, "Files", code));
    EXPECT_EQ(code, 0);
    CTVListBox three;
    Make(three, "Name\tSize\tKind");
    three.AddString("a\t%d-5\tkind", 0, 0);
    three.AddString(("b\t%d7\t" + std::string(150, 'v')).c_str(), 1, 0);
    three.AddString("c\t%l9\tz", 2, RGB(1, 2, 3));
    three.SetItemData(1, 0x12345678);
    ASSERT_TRUE(three.Save(file, "Files", code));

    CTVListBox back;
    Make(back, "Name\tSize\tKind");
    // A row that Load must replace, not add to.
    back.AddString("old\t1\t2", 0, 0);
    ASSERT_TRUE(back.Load(file, "Files", code));
    // The code is "not found" although Load succeeded, so its return value, not the code, tells
    // whether the rows were read.
    EXPECT_EQ(code, STG_E_FILENOTFOUND);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(Rows(back)[0], "a|-5|kind");
    EXPECT_EQ(back.GetCell(0, 1)->GetType(), static_cast<UINT>(TVLB_INTEGER));
    EXPECT_EQ(back.GetCell(0, 1)->GetNumber(), -5);
    EXPECT_EQ(back.GetString(1, 2), CString(std::string(150, 'v').c_str()));  // the display text is whole
    EXPECT_EQ(std::string(back.GetCell(1, 2)->GetValue()), std::string(100, 'v'));  // the value keeps 100
    EXPECT_EQ(back.GetItemData(1), 0x12345678u);
    EXPECT_EQ(back.GetCell(2, 0)->GetColorRef(), RGB(1, 2, 3));

    // The skip ends the test here, but the round trip above has already been checked.
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is missing";
    const std::string listing = Listing("Files");
    EXPECT_NE(listing.find("Files/ColNum 4\n"), std::string::npos) << listing;
    // This cell's text is just "z", so 376 is the record's fixed size and does not follow the
    // text's length.
    EXPECT_NE(listing.find("Files/ROW2/Cell2 376\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Files/ROW1/n_dwData 4\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("ROW3"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("ROW4"), std::string::npos) << listing;
    // The integer cell as another reader sees it: kind 3, -5 in the value's
    // first bytes and twice after the 100.
    EXPECT_EQ(tvtest::CommandOutput(kPython +
                                       " -c \"import olefile,sys,struct\n"
                                       "d=olefile.OleFileIO(sys.argv[1]).openstream('Files/ROW0/Cell1').read()\n"
                                       "print(struct.unpack('<i',d[0:4])[0], d[4:6], struct.unpack('<iii',d[264:268]+d[364:372]))\" '" +
                                       foundtest::HostPath(file) + "'"),
              "3 b'-5' (-5, -5, -5)\n");
}

TEST_F(ListStorage, AnEmptyListLeavesOnlyItsColumnCount) {
    CTVListBox list;
    Make(list, "A\tB");
    list.AddString("x\ty", 0, 0);
    LONG code = 1;
    ASSERT_TRUE(list.Save(file, "L", code));
    // The second save has to take away the ROW0 that the first one left.
    list.ResetContent();
    ASSERT_TRUE(list.Save(file, "L", code));
    // Loading the empty list must clear this row as well.
    list.AddString("z\tz", 0, 0);
    ASSERT_TRUE(list.Load(file, "L", code));
    EXPECT_EQ(list.GetCount(), 0);
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is missing";
    EXPECT_EQ(Listing("L"), "L \nL/ColNum 4\n");
}

TEST_F(ListStorage, AnotherColumnCountIsRefusedAndTheRowsStay) {
    CTVListBox three;
    Make(three, "A\tB\tC");
    three.AddString("1\t2\t3", 0, 0);
    LONG code = 1;
    ASSERT_TRUE(three.Save(file, "L", code));
    CTVListBox four;
    Make(four, "A\tB\tC\tD");
    four.AddString("keep\tme\there\tplease", 0, 0);
    EXPECT_FALSE(four.Load(file, "L", code));
    // A differing column count is no storage error, so the code stays 0 and only the FALSE reports
    // the refusal.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Rows(four), std::vector<std::string>{"keep|me|here|please"});
    EXPECT_FALSE(four.Load("C:\\MISSING.STG", "L", code));
    EXPECT_EQ(code, STG_E_FILENOTFOUND);
    EXPECT_FALSE(four.Load(file, "Nothing", code));
    // A missing storage inside an existing file gives the same code as a missing file.
    EXPECT_EQ(code, STG_E_FILENOTFOUND);
    // A storage name past what the format keeps.
    EXPECT_FALSE(three.Save(file, "AStorageNameOfMoreThan31Characters", code));
    // The name has 34 characters; a compound file's element names hold at most 31.
    EXPECT_EQ(code, STG_E_INVALIDNAME);
}

// A saved list made by another tool from a folder tree: gsf createole.
class GsfFile {
public:
    // Removes what an earlier run left, since stray files would end up in the compound file too.
    explicit GsfFile(const std::string& dir) : dir_(dir) {
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "/L'").c_str());
    }
    void Put(const std::string& path, const std::string& bytes) {
        std::system(("mkdir -p \"$(dirname '" + dir_ + "/" + path + "')\"").c_str());
        std::ofstream(dir_ + "/" + path, std::ios::binary) << bytes;
    }
    // Copies the number in the machine's own byte order, which matches the file's little-endian
    // one on a little-endian machine.
    static std::string Number(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
    // The kind is at 0, the text at 4, the value at 264 and the two number copies at 364 and 368.
    // The rest of the 376 bytes stays zero.
    static std::string Cell(std::uint32_t kind, const std::string& text, std::string value, std::int32_t number = 0) {
        std::string c(376, '\0');
        c.replace(0, 4, Number(kind));
        // The count replaced equals the length put in, so the record keeps its size. A text of 300
        // characters fills all 260 bytes and leaves no terminating null.
        c.replace(4, std::min<std::size_t>(text.size(), 260), text.substr(0, 260));
        // Pads a short value with zeros and cuts a long one to 100 bytes.
        value.resize(100, '\0');
        c.replace(264, 100, value);
        // The value's first four bytes twice: a number's, or a text's start.
        const std::string head = kind >= 3 ? Number(static_cast<std::uint32_t>(number)) : value.substr(0, 4);
        c.replace(364, 4, head);
        c.replace(368, 4, head);
        return c;
    }
    // Changes into the folder first so that gsf gets the plain name L, which becomes the storage's
    // name in the file.
    bool Make(const std::string& out) {
        return std::system(("cd '" + dir_ + "' && gsf createole '" + out + "' L >/dev/null").c_str()) == 0;
    }

private:
    std::string dir_;
};

TEST_F(ListStorage, AFileMadeByGsfLoadsAndOddCellCountsReadWhatFits) {
    if (!HaveGsf()) GTEST_SKIP() << "libgsf-bin is missing";
    GsfFile g(tvtest::SandboxDir() + "/gsflist");
    // Has to equal the loading list's three columns, or Load refuses the whole file.
    g.Put("L/ColNum", GsfFile::Number(3));
    g.Put("L/ROW0/n_mColomns", GsfFile::Number(3));
    g.Put("L/ROW0/n_dwData", GsfFile::Number(42));
    g.Put("L/ROW0/Cell0", GsfFile::Cell(1, "first", "first"));
    g.Put("L/ROW0/Cell1", GsfFile::Cell(3, "-5", "", -5));
    g.Put("L/ROW0/Cell2", GsfFile::Cell(1, "third", "third"));
    // A row claiming 25 cells where the file has 3 columns, one claiming
    // fewer; texts without their ends.
    g.Put("L/ROW1/n_mColomns", GsfFile::Number(25));
    g.Put("L/ROW1/n_dwData", GsfFile::Number(1));
    // Both strings fill their fields to the last byte, so a reader that looks for a null would run
    // on into the next field.
    for (int j = 0; j < 3; ++j) g.Put("L/ROW1/Cell" + std::to_string(j), GsfFile::Cell(1, std::string(300, 'x'), std::string(100, 'y')));
    g.Put("L/ROW2/n_mColomns", GsfFile::Number(1));
    g.Put("L/ROW2/n_dwData", GsfFile::Number(2));
    g.Put("L/ROW2/Cell0", GsfFile::Cell(1, "only", "only"));
    ASSERT_TRUE(g.Make(foundtest::HostPath(file)));

    CTVListBox list;
    Make(list, "A\tB\tC");
    LONG code = 1;
    ASSERT_TRUE(list.Load(file, "L", code));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Rows(list)[0], "first|-5|third");
    EXPECT_EQ(list.GetItemData(0), 42u);
    // One of the 260 bytes is given up for the terminator, which leaves 259 characters, while the
    // value below keeps all its 100.
    EXPECT_EQ(list.GetString(1, 0).GetLength(), 259);
    EXPECT_EQ(list.GetCell(1, 2)->GetValue().GetLength(), 100);
    // The row claims one cell and has no other cell streams, so its remaining two columns come
    // back empty.
    EXPECT_EQ(Rows(list)[2], "only||");
}

}  // namespace
