/*
 * Keeps the support servers and mail settings of a wizard and moves them between memory, the
 * registry and an ini file. CCallNowData owns a list of heap-allocated CSupportServer objects:
 * servers are cloned on the way in and deleted on removal, on clearing or in the destructor. Both
 * savers first check that the server names can serve as key or section names, and refuse before
 * writing anything if one cannot. Both stores keep a list of names plus one entry per server with
 * its active flag, and loading follows that list in order. Validate is a separate step that the
 * savers do not call.
 */
#include <helpdesk/callnow.h>
#include <helpdesk/pages.h>

#include "store.h"

#include <cctype>

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CSupportServer, CObject)
IMPLEMENT_DYNAMIC(CCallNowData, CObject)

namespace {

// Compares with fixed ranges and not with the ctype functions, so the result does not depend on
// the locale and a negative char is simply no match.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Key that holds the list of server names; a subkey named after each server holds its "Active"
// value.
CString ServerListKey(const CString& strBase, const CString& strLeaf) {
    return JoinKey(JoinKey(JoinKey(strBase, strLeaf), "CallNow"), "Support Servers");
}

CString CallNowKey(const CString& strBase, const CString& strLeaf) {
    return JoinKey(JoinKey(strBase, strLeaf), "CallNow");
}

}  // namespace

void CSupportServer::Copy(CSupportServer* pOther) {
    m_strName = pOther->m_strName;
    m_bActive = pOther->m_bActive;
}

// The caller owns the returned copy.
CSupportServer* CSupportServer::Clone() {
    CSupportServer* p = new CSupportServer;
    p->Copy(this);
    return p;
}

// Accepts "host" or "host:port", with blanks around either part ignored. At most one error is
// added per server, because each failure returns at once.
void CSupportServer::Validate(CErrList& errors, CCallNowData* pOwner) {
    // The error keeps the addresses of owner and server as plain integers, so it is meaningful
    // just while both objects exist.
    auto fail = [&] {
        errors.AddError(WIZERR_SERVER_NAME, reinterpret_cast<UINT_PTR>(pOwner), reinterpret_cast<INT_PTR>(this));
    };
    CString host;
    const int colon = m_strName.Find(':');
    if (colon >= 0) {
        host = m_strName.Left(colon);
        host.Trim();
        CString port = m_strName.Mid(colon + 1);
        port.Trim();
        // Once a colon is present both parts are required, so ":80" and "host:" fail, although a
        // wholly blank name passes further down.
        if (host.IsEmpty() || port.IsEmpty()) return fail();
        long value = 0;
        for (int i = 0; i < port.GetLength(); ++i) {
            if (!IsDigit(port[i])) return fail();
            // Digits stop counting once the value reaches 1000000, which keeps a very long port
            // text from overflowing: the largest result is 999999 * 10 + 9 = 9999999. The loop
            // still runs on to reject a later non-digit.
            if (value < 1000000) value = value * 10 + (port[i] - '0');
        }
        // Catches ports made of zeros, such as "0" or "000".
        if (value <= 0) return fail();
    } else {
        host = m_strName;
        host.Trim();
        // A blank name without a colon is accepted without an error.
        if (host.IsEmpty()) return;
    }
    if (!IsValidHostName(host)) fail();
}

// Takes one of two routes: text that parses as an IP address must be a full dotted quad, anything
// else must follow the host name rules below. The text is expected to be trimmed, as Validate
// does, since a blank fails the character tests.
BOOL CSupportServer::IsValidHostName(CString strText) {
    const int n = strText.GetLength();
    if (n == 0) return FALSE;
    if (inet_addr(strText) != INADDR_NONE || strText == "255.255.255.255") {
        int dots = 0;
        int digitsSinceDot = 0;
        for (int i = 0; i < n - 1; ++i) {
            if (strText[i] == '.') {
                if (digitsSinceDot == 0) return FALSE;
                ++dots;
                digitsSinceDot = 0;
            } else if (IsDigit(strText[i])) {
                ++digitsSinceDot;
            }
        }
        return dots == 3;
    }
    // A name starts with a letter and ends with a letter or digit, so "-a" and "a-" fail.
    if (!IsLetter(strText[0])) return FALSE;
    const char last = strText[n - 1];
    if (!IsLetter(last) && !IsDigit(last)) return FALSE;
    for (int i = 0; i < n - 1; ++i) {
        const char c = strText[i];
        if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '.') return FALSE;
        if (c == '.') {
            const char next = strText[i + 1];
            if (next == '.') return FALSE;
            // A part after a dot must start with a letter, unless it is the single last character:
            // "a.1b" fails, "a.1" passes. Reading i + 1 is within the text because the loop ends
            // one short of the last character.
            if (i + 1 != n - 1 && !IsLetter(next)) return FALSE;
        }
    }
    return TRUE;
}

// ---- CallNow data ---------------------------------------------------------------

CCallNowData::~CCallNowData() { ClearSupportServers(); }

// Stores a clone, so the caller keeps its own object. Positions count from 1: with three servers,
// position 2 puts the new one between the first and the second. A position that matches no server,
// such as -1 or 9, appends. Duplicate names are not refused here; ServerNameExist is the test for
// that.
BOOL CCallNowData::AddSupportServer(CSupportServer* pServer, int nPosition) {
    CSupportServer* pCopy = pServer->Clone();
    int n = 1;
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr; ++n) {
        // GetNext moves pos on, so the current position is kept for InsertBefore.
        POSITION here = pos;
        m_servers.GetNext(pos);
        if (n == nPosition) {
            m_servers.InsertBefore(here, pCopy);
            return TRUE;
        }
    }
    m_servers.AddTail(pCopy);
    return TRUE;
}

// Removes and deletes the first server whose name matches without regard to case; pointers got
// from GetSupportServer for it are invalid afterwards.
BOOL CCallNowData::RemoveSupportServer(CString strName) {
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        POSITION here = pos;
        CSupportServer* p = static_cast<CSupportServer*>(m_servers.GetNext(pos));
        if (p->GetName().CompareNoCase(strName) == 0) {
            m_servers.RemoveAt(here);
            delete p;
            return TRUE;
        }
    }
    return FALSE;
}

// The list keeps ownership of the result; it must not be deleted by the caller.
CSupportServer* CCallNowData::GetSupportServer(CString strName) const {
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        CSupportServer* p = static_cast<CSupportServer*>(m_servers.GetNext(pos));
        if (p->GetName().CompareNoCase(strName) == 0) return p;
    }
    return nullptr;
}

void CCallNowData::ClearSupportServers() {
    while (!m_servers.IsEmpty()) delete static_cast<CSupportServer*>(m_servers.RemoveHead());
}

// pIgnore is compared by address, so a server being renamed does not clash with itself. With null
// the whole list is checked.
BOOL CCallNowData::ServerNameExist(CString strName, CSupportServer* pIgnore) const {
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        CSupportServer* p = static_cast<CSupportServer*>(m_servers.GetNext(pos));
        if (p != pIgnore && p->GetName().CompareNoCase(strName) == 0) return TRUE;
    }
    return FALSE;
}

CString CCallNowData::FindCopyName(CString strName) { return CWizData::FindCopyName2(strName); }

// With bNoRegistration set, an empty list and a list without an active server are both acceptable,
// but the names are still checked.
void CCallNowData::Validate(CErrList& errors, int bNoRegistration) {
    if (!bNoRegistration && m_servers.IsEmpty()) {
        errors.AddError(WIZERR_NO_SERVERS, reinterpret_cast<UINT_PTR>(this), 0);
        // Returning here avoids a second error about no active server for a list that has none at
        // all.
        return;
    }
    BOOL bActive = FALSE;
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        CSupportServer* p = static_cast<CSupportServer*>(m_servers.GetNext(pos));
        p->Validate(errors, this);
        if (p->GetActive()) bActive = TRUE;
    }
    if (!bNoRegistration && !bActive) errors.AddError(WIZERR_NO_ACTIVE_SERVER, reinterpret_cast<UINT_PTR>(this), 0);
}

// A server name becomes one component of a registry path, so a single unsuitable name blocks the
// whole save.
BOOL CCallNowData::CanSaveRegistry() const {
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        if (!IsKeyComponent(static_cast<CSupportServer*>(m_servers.GetNext(pos))->GetName())) return FALSE;
    }
    return TRUE;
}

// The same test for the ini file, where the name becomes part of a section name.
BOOL CCallNowData::CanSaveFile() const {
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        if (!IsSectionName(static_cast<CSupportServer*>(m_servers.GetNext(pos))->GetName())) return FALSE;
    }
    return TRUE;
}

// Servers found are added to those already held, so load into an object whose list is empty. It
// returns TRUE even if nothing was found.
BOOL CCallNowData::LoadRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    m_strOwnKey = JoinKey(strOwnBase, strOwnLeaf);
    m_strCommonKey = strCommonKey;
    ReadRegString(JoinKey(strCommonKey, "CallNow"), "MailGateway", m_strMailGateway);
    const CString callNow = CallNowKey(strOwnBase, strOwnLeaf);
    ReadRegString(callNow, "MailAddress", m_strMailTo);
    ReadRegString(callNow, "MailSubject", m_strMailSubject);
    const CString listKey = ServerListKey(strOwnBase, strOwnLeaf);
    CString list;
    ReadRegString(listKey, CString(), list);
    for (const CString& item : ReadList(list)) {
        if (item.IsEmpty()) continue;
        CSupportServer server;
        server.SetName(item);
        CString active;
        // A server counts as active unless "Active" is present and reads "No" in some mix of case.
        // A missing value therefore means active.
        server.SetActive(!(ReadRegString(JoinKey(listKey, item), "Active", active) && active.CompareNoCase("No") == 0));
        AddSupportServer(&server, -1);
    }
    return TRUE;
}

BOOL CCallNowData::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    if (!CanSaveRegistry()) return FALSE;
    // Stays in scope until the return, so it spans all the writes below.
    RegBatch batch;
    m_strOwnKey = JoinKey(strOwnBase, strOwnLeaf);
    m_strCommonKey = strCommonKey;
    WriteRegString(JoinKey(strCommonKey, "CallNow"), "MailGateway", m_strMailGateway);
    const CString callNow = CallNowKey(strOwnBase, strOwnLeaf);
    WriteRegString(callNow, "MailAddress", m_strMailTo);
    WriteRegString(callNow, "MailSubject", m_strMailSubject);
    const CString listKey = ServerListKey(strOwnBase, strOwnLeaf);
    // The list is blanked before the server entries are written and filled after them, so a name
    // is listed after its entry exists. Entries of servers dropped since an earlier save are not
    // deleted here; LoadRegistry goes by the list and does not pick them up.
    WriteRegString(listKey, CString(), CString());
    CString list;
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        CSupportServer* p = static_cast<CSupportServer*>(m_servers.GetNext(pos));
        WriteRegString(JoinKey(listKey, p->GetName()), "Active", p->GetActive() ? "Yes" : "No");
        AppendListItem(list, p->GetName());
    }
    WriteRegString(listKey, CString(), list);
    return TRUE;
}

// This and the next three methods each write one value straight to the registry; the object's own
// members stay as they were.
BOOL CCallNowData::SaveRegistryMailGateway(CString strGateway, CString strKey) {
    return WriteRegString(JoinKey(strKey, "CallNow"), "MailGateway", strGateway);
}

BOOL CCallNowData::SaveRegistryMailAddress(CString strAddress, CString strOwnBase, CString strOwnLeaf) {
    return WriteRegString(CallNowKey(strOwnBase, strOwnLeaf), "MailAddress", strAddress);
}

BOOL CCallNowData::SaveRegistryMailSubject(CString strSubject, CString strOwnBase, CString strOwnLeaf) {
    return WriteRegString(CallNowKey(strOwnBase, strOwnLeaf), "MailSubject", strSubject);
}

// Goes to a value in the CallNow key itself, not to the "Support Servers" key that LoadRegistry
// reads.
BOOL CCallNowData::SaveRegistryWebServerList(CString strList, CString strOwnBase, CString strOwnLeaf) {
    return WriteRegString(CallNowKey(strOwnBase, strOwnLeaf), "SupportServer", strList);
}

// Like LoadRegistry it appends to the list, but it leaves the two remembered registry keys
// untouched.
BOOL CCallNowData::LoadFile(CString strFile) {
    m_strMailGateway = ReadIni(strFile, "CallNow", "MailGateway");
    m_strMailTo = ReadIni(strFile, "CallNow", "MailAddress");
    m_strMailSubject = ReadIni(strFile, "CallNow", "MailSubject");
    for (const CString& item : ReadList(ReadIni(strFile, "CallNow", "SupportServer"))) {
        if (item.IsEmpty()) continue;
        CSupportServer server;
        server.SetName(item);
        // Just "No", in whatever case, turns the server off; other text, empty text included,
        // leaves it on.
        server.SetActive(ReadIni(strFile, "SupportServer - " + item, "Active").CompareNoCase("No") != 0);
        AddSupportServer(&server, -1);
    }
    return TRUE;
}

// Writes one section per server and then the list of names that LoadFile follows.
BOOL CCallNowData::SaveFile(CString strFile) {
    if (!CanSaveFile()) return FALSE;
    WriteIni(strFile, "CallNow", "MailGateway", m_strMailGateway);
    WriteIni(strFile, "CallNow", "MailAddress", m_strMailTo);
    WriteIni(strFile, "CallNow", "MailSubject", m_strMailSubject);
    CString list;
    for (POSITION pos = m_servers.GetHeadPosition(); pos != nullptr;) {
        CSupportServer* p = static_cast<CSupportServer*>(m_servers.GetNext(pos));
        WriteIni(strFile, "SupportServer - " + p->GetName(), "Active", p->GetActive() ? "Yes" : "No");
        AppendListItem(list, p->GetName());
    }
    WriteIni(strFile, "CallNow", "SupportServer", list);
    return TRUE;
}
