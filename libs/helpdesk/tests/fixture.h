// A full definition for the storage tests, and a text that lists every
// member of a definition so two definitions compare member by member.
#pragma once

#include <helpdesk/helpdesk.h>

#include <algorithm>
#include <string>
#include <vector>

namespace helpdesktest {

// Fills a wizard, its mail and server data and two applications with fixed sample values, and
// turns objects of these types into plain text that can be compared as one string. FillDefinition
// writes through the setters into objects the caller owns, and the Describe functions read them
// back through getters and list positions. DescribeWizard hands the fields of a page to
// DescribeField, and DescribeApp hands its two paths to DescribePath. A value can only make a
// comparison fail if it is printed here, so a new member needs both a setter call and a place in
// the text.
inline const char* kCommon = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\2.00\\Desktop";
inline const char* kBase = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\CurrentVersion\\Applications";

// The pages, fields, attachments and servers are locals that end with this function, while the
// caller reads them afterwards, so it relies on the Add calls taking copies. Each object is
// therefore filled completely before it is added: a setter called later on the local would not
// reach the stored copy.
inline void FillDefinition(CWizData& wiz, CCallNowData& callNow, CAppData& app, CAppData& app2) {
    CPageDataText text;
    text.SetName("Welcome");
    text.SetCaption("Welcome to support");
    // The empty line and the comma test separators: a store that splits on either without escaping
    // would give back a different text.
    text.SetText("First line\n\nThird line, with a comma");
    wiz.AddPage(&text, -1);

    CPageDataInfo ident;
    ident.SetName("Identification");
    ident.SetCaption("Who are you?");
    ident.SetMandatory(1);
    CFieldEdit name;
    name.SetName("Name");
    name.SetMandatory(1);
    name.SetSave(1);
    name.SetValue("Ann Example");
    ident.AddField(&name, -1);
    CFieldEdit notes;
    notes.SetName("Notes, more");
    notes.SetLineCount(3);
    notes.SetValue("line one\nline two");
    notes.SetReadonlyWhenFilled(1);
    notes.SetInvisibleWhenFilled(1);
    ident.AddField(&notes, -1);
    CFieldCheck check;
    check.SetName("Call me");
    check.SetValue("Yes");
    ident.AddField(&check, -1);
    CFieldSelection sel;
    sel.SetName("Product");
    sel.AddItem("Terminal");
    sel.AddItem("Printer, 3270");
    sel.SetValue("Terminal");
    ident.AddField(&sel, -1);
    CFieldEdit desk;
    desk.SetName("Company");
    desk.SetDesktop(1);
    desk.SetValue("Tarvic");
    ident.AddField(&desk, -1);
    wiz.AddPage(&ident, -1);

    CPageDataAttach attach;
    attach.SetName("Files");
    attach.SetCaption("What goes along");
    attach.SetHidden(1);
    CFileAttachment win(nullptr);
    win.SetName("win.ini");
    win.SetDescription("Windows settings");
    win.AddPath("<Windows Directory>");
    win.AddPath("C:\\TARVIC");
    // A bare file name with two search paths, against the next attachment, which has a full path
    // as its name and no search path.
    attach.AddFile(&win);
    CFileAttachment cfg(nullptr);
    cfg.SetName("C:\\TARVIC\\TELNET.CFG");
    cfg.SetDescription("Telnet settings");
    attach.AddFile(&cfg);
    CKeyAttachment key(nullptr);
    key.SetName("HKEY_CURRENT_USER\\Software\\Tarvic");
    key.SetDescription("User settings");
    attach.AddRegistryKey(&key);
    wiz.AddPage(&attach, -1);

    CPageDataPredefined pre;
    pre.SetName("System Attributes");
    CFieldSystem sys;
    sys.SetName("Host");
    sys.SetInfoType(6);
    pre.AddField(&sys, -1);
    wiz.AddPage(&pre, -1);

    callNow.SetMailGateway("mail.example");
    callNow.SetMailToAddress("help@example.com");
    callNow.SetMailSubject("Problem report");
    CSupportServer s1;
    s1.SetName("support.example:8080");
    s1.SetActive(1);
    callNow.AddSupportServer(&s1, -1);
    CSupportServer s2;
    s2.SetName("backup.example");
    s2.SetActive(0);
    callNow.AddSupportServer(&s2, -1);

    app.SetAppName("Telnet");
    // The two applications use the two forms of CPath in opposite places: here the program is a
    // file path and the install root a registry key with a value name, in app2 it is the other way
    // round.
    app.SetAppPath(CPath("C:\\TARVIC\\TELNET.EXE"));
    app.SetInstallRoot(CPath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\TCPIP", "Path"));
    app.SetDesktopMode(1);
    app2.SetAppName("Printer");
    app2.SetAppPath(CPath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Printer", "Program"));
    app2.SetInstallRoot(CPath("C:\\TARVIC"));
    app2.SetRegister(0);
}

inline std::string Text(const CString& s) { return std::string(static_cast<LPCSTR>(s)); }

// Gives one line per field: first the members read through the base class, then extra parts for
// the types that have them. The flags are five digits in the order save, mandatory, read-only when
// filled, invisible when filled, desktop, so a field with just the first two set prints 11000.
inline std::string DescribeField(CFieldBase* f) {
    std::string out = "  field " + Text(f->GetName()) + " type=" + std::to_string(f->GetType()) +
                      " pos=" + std::to_string(f->GetPosition()) + " value=[" + Text(f->GetValue()) + "]" +
                      " flags=" + std::to_string(f->GetSave()) + std::to_string(f->GetMandatory()) +
                      std::to_string(f->GetReadonlyWhenFilled()) + std::to_string(f->GetInvisibleWhenFilled()) +
                      std::to_string(f->GetDesktop()) + " lines=" + std::to_string(f->GetLineCount());
    if (auto* s = dynamic_cast<CFieldSelection*>(f)) {
        out += " items=";
        // GetItemNext moves p on and sets it to null after the last item, which is why the loop
        // has no step of its own.
        for (POSITION p = s->GetItemHeadPosition(); p != nullptr;) out += "[" + Text(s->GetItemNext(p)) + "]";
        // The stored count is printed beside the listed items, so a count that does not match its
        // list shows up.
        out += " count=" + std::to_string(s->GetItemCount());
    }
    if (auto* s = dynamic_cast<CFieldSystem*>(f)) out += " info=" + std::to_string(s->GetInfoType());
    return out + "\n";
}

inline std::string DescribeWizard(CWizData& wiz) {
    std::string out;
    for (POSITION pos = wiz.GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = wiz.GetPageNext(pos);
        out += "page " + Text(p->GetName()) + " type=" + std::to_string(p->GetType()) + " pos=" +
               std::to_string(p->GetPosition()) + " caption=[" + Text(p->GetCaption()) + "] hidden=" +
               std::to_string(p->GetHidden()) + " mandatory=" + std::to_string(p->GetMandatory()) + "\n";
        if (auto* t = dynamic_cast<CPageDataText*>(p)) out += "  text=[" + Text(t->GetText()) + "]\n";
        // A predefined page takes this branch too, since it is a kind of information page.
        if (auto* i = dynamic_cast<CPageDataInfo*>(p)) {
            for (POSITION f = i->GetFieldHeadPosition(); f != nullptr;) out += DescribeField(i->GetFieldNext(f));
        }
        if (auto* a = dynamic_cast<CPageDataAttach*>(p)) {
            std::vector<std::string> lines;
            for (POSITION f = a->GetFileHeadPosition(); f != nullptr;) {
                CFileAttachment* file = a->GetFileNext(f);
                std::string line = "  file " + Text(file->GetDescription()) + " = " + Text(file->GetName()) + " path=";
                for (POSITION s = file->GetSearchPathHeadPosition(); s != nullptr;)
                    line += "[" + Text(file->GetSearchPathNext(s)) + "]";
                // The attachments are built with a null owner, so "owned" shows that the stored
                // copy points to the page that holds it.
                line += file->GetOwnerPage() == a ? " owned" : " stray";
                lines.push_back(line + "\n");
            }
            for (POSITION k = a->GetRegistryKeyHeadPosition(); k != nullptr;) {
                CKeyAttachment* key = a->GetRegistryKeyNext(k);
                lines.push_back("  key " + Text(key->GetDescription()) + " = " + Text(key->GetName()) + "\n");
            }
            // Sorting leaves the order of files and keys out of the comparison, while pages,
            // fields and search paths are compared in their order. File lines come before key
            // lines, because "  file" sorts before "  key".
            std::sort(lines.begin(), lines.end());
            for (const std::string& l : lines) out += l;
        }
    }
    return out;
}

inline std::string DescribeCallNow(CCallNowData& c) {
    std::string out = "gateway=" + Text(c.GetMailGateway()) + " to=" + Text(c.GetMailToAddress()) +
                      " subject=" + Text(c.GetMailSubject()) + "\n";
    for (POSITION p = c.GetSupportServerHeadPosition(); p != nullptr;) {
        CSupportServer* s = c.GetSupportServerNext(p);
        out += "server " + Text(s->GetName()) + " active=" + std::to_string(s->GetActive()) + "\n";
    }
    return out;
}

inline std::string DescribePath(CPath* p) {
    return "[" + Text(p->GetName()) + "|" + Text(p->GetKey()) + "|" + Text(p->GetValueName()) + "]";
}

// With withRegister false the register flag is left out, for comparisons in which it does not
// count.
inline std::string DescribeApp(CAppData& a, bool withRegister) {
    return "app " + Text(a.GetAppName()) + " path=" + DescribePath(a.GetAppPath()) +
           " install=" + DescribePath(a.GetInstallRoot()) + " desktop=" + std::to_string(a.GetDesktopMode()) +
           (withRegister ? " register=" + std::to_string(a.GetRegister()) : std::string()) + "\n";
}

}  // namespace helpdesktest
