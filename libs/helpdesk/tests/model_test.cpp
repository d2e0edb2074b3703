// The definition model: ordered pages and fields, copy names, the mail
// sender, and the designer's check in its order.
#include <helpdesk/helpdesk.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the definition model in memory, without showing a window: positions of pages and fields,
// names for copies, the mail sender, cloning, and the errors that validation reports. Order writes
// a wizard's pages as a string such as "C1 A2 B3 ", and Codes reduces an error list to its
// numbers, so order and content are checked in one comparison. AddText supplies pages that pass
// validation unless a test gives them a blank caption. Positions count from 1, and a changed list
// is expected to be renumbered without gaps.
std::string Order(CWizData& wiz) {
    std::string out;
    for (POSITION pos = wiz.GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = wiz.GetPageNext(pos);
        out += std::string(p->GetName()) + std::to_string(p->GetPosition()) + " ";
    }
    return out;
}

// The default caption and text are not empty, so a page made here adds no caption or empty-page
// error to a validation test. The page is a local, so the wizard must keep a copy.
void AddText(CWizData& wiz, const char* name, int position = -1, const char* caption = "c") {
    CPageDataText page;
    page.SetName(name);
    page.SetCaption(caption);
    page.SetText("t");
    wiz.AddPage(&page, position);
}

std::vector<int> Codes(const CErrList& errors) {
    std::vector<int> codes;
    for (POSITION pos = errors.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the position of the current entry is saved first for
        // GetErrorAt.
        POSITION here = pos;
        errors.GetNext(pos);
        codes.push_back(errors.GetErrorAt(here)->code);
    }
    return codes;
}

TEST(HelpdeskModel, PagesKeepTheirPositionsThroughAddRemoveAndMove) {
    CWizData wiz;
    AddText(wiz, "A");
    AddText(wiz, "B");
    // Position 1 puts C in front, and A and B move up to 2 and 3.
    AddText(wiz, "C", 1);
    EXPECT_EQ(Order(wiz), "C1 A2 B3 ");
    CPageDataText dup;
    // "a" is refused because A exists: names are compared without regard to case.
    dup.SetName("a");
    EXPECT_FALSE(wiz.AddPage(&dup, -1));
    CPageDataText unnamed;
    EXPECT_FALSE(wiz.AddPage(&unnamed, -1));
    // Zero, a negative number and a number past the end all mean the end of the list.
    for (int position : {0, -1, 99}) {
        CWizData w;
        AddText(w, "X");
        AddText(w, "Y", position);
        EXPECT_EQ(Order(w), "X1 Y2 ") << position;
    }

    CWizData four;
    for (const char* n : {"A", "B", "C", "D"}) AddText(four, n);
    EXPECT_TRUE(four.RemovePage("b"));
    EXPECT_EQ(Order(four), "A1 C2 D3 ");
    // The first call, in lower case, has already removed this page, so a second removal reports
    // failure.
    EXPECT_FALSE(four.RemovePage("B"));

    CWizData abc;
    for (const char* n : {"A", "B", "C"}) AddText(abc, n);
    // The target is the position in the finished list: A moved to 3 ends up last, and B and C
    // close the gap.
    EXPECT_TRUE(abc.MovePage("A", 3));
    EXPECT_EQ(Order(abc), "B1 C2 A3 ");
    CWizData abc2;
    for (const char* n : {"A", "B", "C"}) AddText(abc2, n);
    EXPECT_TRUE(abc2.MovePage("C", 1));
    EXPECT_EQ(Order(abc2), "C1 A2 B3 ");
    EXPECT_FALSE(abc2.MovePage("Z", 1));
}

TEST(HelpdeskModel, CopyNames) {
    CString name = "Report";
    const char* expected[] = {"Copy of Report", "Copy (2) of Report", "Copy (3) of Report"};
    // Each result is the input of the next round, so the prefix is counted up from none to "Copy
    // of" to "Copy (2) of" and is not stacked.
    for (const char* e : expected) {
        name = CWizData::FindCopyName1(name);
        EXPECT_STREQ(name, e);
    }
    // Only a complete prefix at the very start is counted up. One in the middle, or one whose
    // bracket is not closed, is treated as part of an ordinary name and gets a new "Copy of".
    EXPECT_STREQ(CWizData::FindCopyName1("My Copy of X"), "Copy of My Copy of X");
    EXPECT_STREQ(CWizData::FindCopyName1("Copy (9 of X"), "Copy of Copy (9 of X");

    // The digits at the end are counted up, and a name without any gets a 1. Only the last run
    // counts, so "Build 2.9" gives "Build 2.10", while the single digit "7" is extended to "71".
    // The long run of nines exceeds a signed 64-bit integer, so the carry cannot rest on such a
    // conversion.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", "1"},          {"Server", "Server1"},   {"Server1", "Server2"}, {"Server09", "Server10"},
                 {"7", "71"},        {"123", "124"},          {"Build 2.9", "Build 2.10"},
                 {"x99999999999999999999", "x100000000000000000000"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(CWizData::FindCopyName2(c.in), c.out) << c.in;
        EXPECT_STREQ(CCallNowData::FindCopyName(c.in), c.out) << c.in;
    }
}

TEST(HelpdeskModel, MailSenderComesFromInformationPagesOnly) {
    CWizData wiz;
    CPageDataInfo info;
    info.SetName("Identification");
    CFieldEdit mail;
    mail.SetName("e-mail");
    info.AddField(&mail, -1);
    wiz.AddPage(&info, -1);
    // The e-mail field exists on an information page but has no value, which gives "Unknown".
    // Below, the same field stands on a predefined page only and the result is empty.
    EXPECT_STREQ(wiz.GetMailFromAddress(), "Unknown");

    CWizData onlyPredefined;
    CPageDataPredefined pre;
    pre.SetName("Predefined Data");
    pre.AddField(&mail, -1);
    onlyPredefined.AddPage(&pre, -1);
    EXPECT_STREQ(onlyPredefined.GetMailFromAddress(), "");
}

TEST(HelpdeskModel, TextPageEmptinessTrimsTheStoredText) {
    CPageDataText page;
    page.SetText("  Hello \n");
    // IsEmpty changes the page: it trims the stored text, which is why GetText afterwards returns
    // "Hello" without the spaces and the newline. The order of these two checks matters.
    EXPECT_FALSE(page.IsEmpty());
    EXPECT_STREQ(page.GetText(), "Hello");
    page.SetText(" \n\t");
    EXPECT_TRUE(page.IsEmpty());
}

TEST(HelpdeskModel, FieldsCopyTheirDefinitionAndRefuseRepeatedNames) {
    CPageDataInfo page;
    CFieldSelection sel;
    sel.SetName("Product");
    sel.AddItem("abc");
    sel.AddItem("ABC");
    sel.AddItem("def");
    // Three items were added but "ABC" repeats "abc" in another case, so two remain. RemoveItem
    // ignores case as well and leaves one.
    EXPECT_EQ(sel.GetListCount(), 2);
    sel.RemoveItem("Abc");
    EXPECT_EQ(sel.GetListCount(), 1);
    EXPECT_TRUE(page.AddField(&sel, -1));
    EXPECT_FALSE(page.AddField(&sel, -1));
    CFieldSelection* stored = dynamic_cast<CFieldSelection*>(page.GetField("product"));
    ASSERT_NE(stored, nullptr);
    // The page holds its own copy, so later changes to sel do not reach it.
    EXPECT_NE(stored, &sel);
    EXPECT_EQ(stored->GetItemCount(), 1);

    CFieldEdit edit;
    edit.SetName("Notes");
    edit.SetLineCount(0);
    // A line count of 0 is raised to 1.
    EXPECT_EQ(edit.GetLineCount(), 1);
    edit.SetLineCount(4);
    // Clone returns a new object that the caller owns, hence the unique_ptr. The checks through
    // the base pointer show that type and members survive the copy.
    std::unique_ptr<CFieldBase> clone(edit.Clone());
    EXPECT_EQ(clone->GetLineCount(), 4);
    EXPECT_EQ(clone->GetType(), 0);

    CFieldOption option;
    std::unique_ptr<CFieldBase> optionClone(option.Clone());
    EXPECT_EQ(optionClone->GetType(), 3);
    CFieldSystem sys;
    sys.SetInfoType(7);
    std::unique_ptr<CFieldBase> sysClone(sys.Clone());
    EXPECT_EQ(dynamic_cast<CFieldSystem*>(sysClone.get())->GetInfoType(), 7);
    EXPECT_EQ(sysClone->GetLineCount(), 1);

    CFieldEdit mandatory;
    mandatory.SetName("Must");
    mandatory.SetMandatory(1);
    CFieldEdit first;
    first.SetName("First");
    first.SetMandatory(1);
    page.AddField(&first, -1);
    // Position 1 puts "Must" ahead of "First", which was added earlier. Both are mandatory and
    // empty, so the name returned shows that the check follows page order and stops at the first
    // gap.
    page.AddField(&mandatory, 1);
    CString missing;
    EXPECT_FALSE(page.CheckMandatory(missing));
    EXPECT_STREQ(missing, "Must");
}

struct ValidationCase {
    const char* what;
    std::vector<int> codes;
};

TEST(HelpdeskModel, ValidationReportsInOrder) {
    {
        // A wizard with nothing but the Identification page gets code 1, and its caption, which
        // was never set, is not reported on top.
        CWizData wiz;
        CPageDataInfo ident;
        ident.SetName("Identification");
        wiz.AddPage(&ident, -1);
        CErrList errors;
        wiz.Validate(errors);
        EXPECT_EQ(Codes(errors), std::vector<int>{1});
        EXPECT_TRUE(errors.HasFatalErrors());
    }
    {
        CWizData wiz;
        // In lower case the page does not count as the Identification page, so this lookup is
        // exact although names are otherwise compared without case.
        AddText(wiz, "identification");
        AddText(wiz, "Other");
        CErrList errors;
        wiz.Validate(errors);
        EXPECT_EQ(Codes(errors), std::vector<int>{2});
    }
    {
        CWizData wiz;
        // A caption of blanks counts as empty. The predefined page has neither caption nor fields,
        // yet the list holds a single 3, so such a page is not checked for them.
        AddText(wiz, "Identification", -1, "  ");
        AddText(wiz, "Other");
        CPageDataPredefined pre;
        pre.SetName("Predefined Data");
        wiz.AddPage(&pre, -1);
        CErrList errors;
        wiz.Validate(errors);
        EXPECT_EQ(Codes(errors), std::vector<int>{3});
    }
    {
        CWizData wiz;
        AddText(wiz, "Identification");
        CPageDataPredefined pre;
        pre.SetName("Predefined Data");
        CFieldEdit blank;
        blank.SetName("Serial");
        blank.SetValue("   ");
        pre.AddField(&blank, -1);
        CFieldSelection one;
        one.SetName("Pick");
        one.AddItem("only");
        pre.AddField(&one, -1);
        wiz.AddPage(&pre, -1);
        CPageDataAttach attach;
        attach.SetName("Attach");
        attach.SetCaption("c");
        CFileAttachment bare(nullptr);
        bare.SetName("config.sys");
        bare.SetDescription("d1");
        attach.AddFile(&bare);
        CFileAttachment full(nullptr);
        full.SetName("C:\\AUTOEXEC.BAT");
        full.SetDescription("d2");
        attach.AddFile(&full);
        wiz.AddPage(&attach, -1);
        CErrList errors;
        wiz.Validate(errors);
        // Serial holds only blanks (10), Pick has one choice where two are needed (5), and
        // config.sys has neither a full path nor a search path (6). C:\AUTOEXEC.BAT passes by its
        // full path. The codes follow the order of pages and fields, not their numbers.
        EXPECT_EQ(Codes(errors), (std::vector<int>{10, 5, 6}));
        EXPECT_FALSE(errors.HasFatalErrors());
        POSITION last = errors.GetTailPosition();
        // The owner is the address of the page stored in the wizard, not of the local attach, so
        // the entry can be traced back to its page.
        EXPECT_EQ(errors.GetErrorAt(last)->owner, reinterpret_cast<UINT_PTR>(wiz.GetPage("Attach")));
        errors.Empty();
        EXPECT_TRUE(errors.IsEmpty());
    }
}

TEST(HelpdeskModel, ServerChecks) {
    struct Case {
        const char* name;
        // The number of errors expected for one server. Ports that are missing after the colon,
        // zero or not a number fail, as does a port without a host, while a blank name is passed
        // over. A new server is active by default, so code 8 does not add to the count.
        int errors;
    } cases[] = {{"h.example:0", 1}, {"h.example:x", 1}, {"h.example:", 1}, {":80", 1},
                 {"   ", 0},         {"h.example:8080", 0}, {"1abc", 1}, {"10.1.2.3", 0}};
    for (const Case& c : cases) {
        CCallNowData data;
        CSupportServer server;
        server.SetName(c.name);
        data.AddSupportServer(&server, -1);
        CErrList errors;
        data.Validate(errors, 0);
        EXPECT_EQ(static_cast<int>(errors.GetCount()), c.errors) << c.name;
    }
    {
        CCallNowData data;
        CSupportServer a, b;
        a.SetName("a.example");
        a.SetActive(0);
        b.SetName("b.example");
        b.SetActive(0);
        data.AddSupportServer(&a, -1);
        data.AddSupportServer(&b, 1);
        POSITION head = data.GetSupportServerHeadPosition();
        // b.example was added second but at position 1, so it comes first.
        EXPECT_STREQ(data.GetSupportServerNext(head)->GetName(), "b.example");
        CErrList errors;
        data.Validate(errors, 0);
        EXPECT_EQ(Codes(errors), std::vector<int>{8});
        CErrList none;
        // The same data with 1 as the second argument reports nothing, so that argument turns off
        // the check for an active server.
        data.Validate(none, 1);
        EXPECT_TRUE(none.IsEmpty());
    }
    {
        CCallNowData data;
        CErrList errors;
        data.Validate(errors, 0);
        // An empty list gives only code 7, without the complaint that no server is active.
        EXPECT_EQ(Codes(errors), std::vector<int>{7});
    }
    EXPECT_EQ(CSupportServer().GetActive(), 1);

    struct HostCase {
        const char* text;
        BOOL valid;
    } hosts[] = {{"1abc", FALSE}, {"abc-", FALSE},  {"a..b", FALSE},  {"abc.1x", FALSE}, {"1.2.3", FALSE},
                 {"", FALSE},     {"a", TRUE},      {"a-b.c", TRUE},  {"abc.d1", TRUE},  {"abc.1", TRUE},
                 {"255.255.255.255", TRUE},         {"10.1.2.3", TRUE}};
    for (const HostCase& h : hosts) EXPECT_EQ(CSupportServer::IsValidHostName(h.text), h.valid) << h.text;
}

TEST(HelpdeskModel, ErrorTextsAndClasses) {
    const char* texts[] = {
        "No Errors were found.",
        "Wizard has no pages",
        "Wizard does not contain Identification page",
        "Caption is empty.",
        "Page is empty.",
        "'%s' - Selection field must contain at least 2 values.",
        "'%s' - A valid File name must contain either full path nor search path.",
        "No Quorvis servers are defined.",
        "None of the Quorvis servers is checked for connection by default.",
        "'%s' is not a valid server name.",
        "'%s' - Predefined Data field must contain text.",
        "No applications are defined.",
        "",
    };
    // The array index is the error code, so the order of the texts is part of what is tested.
    for (int code = 0; code <= 12; ++code) EXPECT_STREQ(CErrList::GetErrString(code), texts[code]) << code;
    for (int code = 0; code <= 12; ++code) {
        // The sum works because each test is expected to return 0 or 1: codes 1 to 11 must belong
        // to exactly one class, and 0 and 12 to none.
        const int classes = CErrList::IsPageError(code) + CErrList::IsCallNowError(code) +
                            CErrList::IsPredefError(code) + CErrList::IsAppError(code);
        EXPECT_EQ(classes, code >= 1 && code <= 11 ? 1 : 0) << code;
    }
    CErrList list;
    EXPECT_FALSE(list.HasFatalErrors());
    for (WIZ_ERRORS code : {WIZERR_EMPTY_CAPTION, WIZERR_EMPTY_PAGE, WIZERR_SELECTION_VALUES, WIZERR_FILE_PATH,
                            WIZERR_SERVER_NAME, WIZERR_PREDEFINED_TEXT})
        list.AddError(code, 0, 0);
    EXPECT_FALSE(list.HasFatalErrors());
    // One fatal entry is enough to make the list fatal, however many lesser ones came before it.
    list.AddError(WIZERR_NO_ACTIVE_SERVER, 0, 0);
    EXPECT_TRUE(list.HasFatalErrors());
}

}  // namespace
