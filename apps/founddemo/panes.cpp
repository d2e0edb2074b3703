// The tree pane, the busy mark and the connections of the demonstration
// program.
#include "founddemo.h"
#include "panes.h"
#include "resource.h"

#include <platform/testing/remote.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills the folder tree from the disk, writes connection events and received data to the log, and
// checks the host and port typed into the network dialogs. For a folder, OnInitialUpdate starts
// the busy mark and posts kLoadFolder; OnLoadFolder later adds the entries and has the file list
// show the same folder. The tree can change between the two, so the posted item is looked for
// before it is used. The connection classes wrap the base handlers and share LogPackets for
// incoming data.
constexpr UINT kLoadFolder = WM_APP + 20;
const UINT gTestText = platform::testing::RemoteTextMessage();

CFoundDemoApp& App() { return *static_cast<CFoundDemoApp*>(AfxGetApp()); }

void Log(const char* text1, const char* text2) {
    CFoundDemoApp& app = App();
    app.LogOpen();
    app.LogWrite(text1, text2);
}

// Every item drawn in visible order, indented two spaces a level.
void Describe(CTVHierTreeItem* item, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    // Plus is a closed folder, minus an open one. A file gets two blanks instead, so a file at
    // depth 1 starts with four.
    out += item->IsFolder() ? (item->IsHiding() ? "+ " : "- ") : "  ";
    out += item->GetName();
    out += "\n";
    if (item->IsHiding()) return;
    // GetNextChild moves pos on, which is why the loop has no step of its own.
    for (POSITION pos = item->GetHeadChildPos(); pos != nullptr;) {
        CTVHierTreeItem* child = item->GetNextChild(pos);
        // With leaves hidden, ".." is left out as well, although it counts as a folder.
        if (item->IsHidingLeaves() && (!child->IsFolder() || std::strcmp(child->GetName(), "..") == 0)) continue;
        Describe(child, depth + 1, out);
    }
}

}  // namespace

// ---- the tree ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFolderTree, CTVHierTree)
    ON_MESSAGE(kLoadFolder, OnLoadFolder)
    ON_REGISTERED_MESSAGE(gTestText, OnTestText)
END_MESSAGE_MAP()

void CFolderTree::ShowFolder(const CString& path, BOOL hideFiles) {
    // OnViewHideFiles passes Folder(), so path can be m_folder itself; the assignment then changes
    // nothing.
    m_folder = path;
    m_hideFiles = hideFiles;
    AttachRoot(new CFolderItem(this, path, path, TRUE, hideFiles));
}

void CFolderTree::OnInitialUpdate(CTVHierTreeItem* item) {
    CTVHierTree::OnInitialUpdate(item);
    if (m_busy != nullptr) m_busy->StartAnimate(150);
    // The message carries a bare pointer and does not keep the item alive.
    PostMessage(kLoadFolder, 0, reinterpret_cast<LPARAM>(item));
}

LRESULT CFolderTree::OnLoadFolder(WPARAM, LPARAM lParam) {
    // Until the search has found it, this pointer is only compared, never followed.
    auto* item = reinterpret_cast<CFolderItem*>(lParam);
    // Only an item still in the tree: a new folder may have replaced it.
    bool found = false;
    std::vector<CTVHierTreeItem*> stack;
    // The search walks the whole tree with a stack of its own; without a root it finds nothing.
    if (GetRoot() != nullptr) stack.push_back(GetRoot());
    while (!stack.empty() && !found) {
        CTVHierTreeItem* top = stack.back();
        stack.pop_back();
        if (top == item) found = true;
        for (POSITION pos = top->GetHeadChildPos(); pos != nullptr;) stack.push_back(top->GetNextChild(pos));
    }
    if (found) {
        WIN32_FIND_DATAA data;
        const CString pattern = item->Path() + "\\*";
        HANDLE find = ::FindFirstFileA(pattern, &data);
        // A folder that cannot be read simply gets no children; the steps after the loop still
        // run.
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (std::strcmp(data.cFileName, ".") == 0) continue;
                const BOOL folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                auto* child = new CFolderItem(this, data.cFileName, item->Path() + "\\" + data.cFileName, folder,
                                              m_hideFiles);
                // Files and ".." hold nothing to load.
                if (!folder || std::strcmp(data.cFileName, "..") == 0) child->SetDirty(FALSE);
                // A child the tree refuses still belongs to us.
                if (!item->AddChild(child)) delete child;
            } while (::FindNextFileA(find, &data));
            ::FindClose(find);
        }
        PostInitialUpdate(item);
        if (m_files != nullptr) m_files->ShowFolder(item->Path());
        UpdateScrollInformation();
        Invalidate();
    }
    // Stands outside the test so that the mark also stops when the item is gone.
    if (m_busy != nullptr) m_busy->StopAnimate();
    return 0;
}

LRESULT CFolderTree::OnTestText(WPARAM, LPARAM lParam) {
    auto* answer = reinterpret_cast<platform::testing::RemoteTextAnswer*>(lParam);
    std::string text;
    if (GetRoot() != nullptr) Describe(GetRoot(), 0, text);
    // One byte is kept for the closing null: a size of 10 takes at most 9 characters.
    const size_t n = std::min<size_t>(text.size(), answer->size > 0 ? answer->size - 1 : 0);
    std::memcpy(answer->buffer, text.data(), n);
    answer->buffer[n] = '\0';
    answer->length = static_cast<DWORD>(n);
    return 1;
}

// ---- connections ------------------------------------------------------------------

void LogPackets(CTVConnection* connection) {
    // Read hands over one packet at a time, ours to delete, and null ends the loop, so one event
    // can log several packets.
    while (CPacket* packet = connection->Read()) {
        // The length comes from the packet, as received data need not end in a null.
        std::string text(reinterpret_cast<const char*>(packet->GetBuffer()), packet->GetSize());
        delete packet;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        Log(CString("Received from ") + connection->GetHost() + ":", text.c_str());
    }
}

LRESULT CLoggedConnection::OnEventConnect() {
    // The base class goes first, so that IsConnected tells the outcome.
    const LRESULT result = CTVConnection::OnEventConnect();
    Log(IsConnected() ? "Connected to" : "Failed connecting to", GetHost());
    return result;
}

LRESULT CLoggedConnection::OnEventDisconnect() {
    // Logged first, while the host can still be asked for, before the base class handles the
    // close.
    Log("Closed by", GetHost());
    return CTVConnection::OnEventDisconnect();
}

LRESULT CLoggedConnection::OnEventRead() {
    const LRESULT result = CTVConnection::OnEventRead();
    LogPackets(this);
    return result;
}

LRESULT CLoggedServer::OnEventAccepted() {
    const LRESULT result = CTVConnectionServer::OnEventAccepted();
    // The last client in the list is taken for the new caller; the count check keeps last from
    // being null.
    if (CountClients() > 0) {
        POSITION pos = GetFirstClient();
        CTVConnection* last = nullptr;
        while (pos != nullptr) last = GetNextClient(pos);
        Log("Accepted a caller from", last->GetHost());
    }
    return result;
}

LRESULT CLoggedServer::OnEventRead() {
    const LRESULT result = CTVConnectionServer::OnEventRead();
    if (CTVConnection* client = GetCurrentClient()) LogPackets(client);
    return result;
}

LRESULT CLoggedServer::OnEventDisconnect() {
    // The client is named before the base class deals with its leaving.
    if (CTVConnection* client = GetCurrentClient()) Log("Caller closed:", client->GetHost());
    return CTVConnectionServer::OnEventDisconnect();
}

// ---- the dialog ---------------------------------------------------------------------

BOOL CNetDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Both dialogs share this class; whether the host field exists tells Connect from Listen.
    if (GetDlgItem(IDC_NET_HOST) != nullptr) SetDlgItemText(IDC_NET_HOST, m_host);
    SetDlgItemText(IDC_NET_PORT, std::to_string(m_port).c_str());
    // Typing replaces the proposal.
    CWnd* first = GetDlgItem(GetDlgItem(IDC_NET_HOST) != nullptr ? IDC_NET_HOST : IDC_NET_PORT);
    first->SetFocus();
    first->SendMessage(EM_SETSEL, 0, -1);
    // FALSE keeps the focus set here; TRUE would let the dialog choose its own.
    return FALSE;
}

void CNetDialog::OnOK() {
    if (GetDlgItem(IDC_NET_HOST) != nullptr) GetDlgItemText(IDC_NET_HOST, m_host);
    CString port;
    GetDlgItemText(IDC_NET_PORT, port);
    char* end = nullptr;
    const long value = std::strtol(port, &end, 10);
    // Refuses an empty field, trailing characters as in "23x", and numbers outside 1 to 65535, so
    // the callers' casts to WORD lose nothing.
    if (end == port.GetString() || *end != '\0' || value < 1 || value > 65535 ||
        (GetDlgItem(IDC_NET_HOST) != nullptr && m_host.IsEmpty())) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        // Without CDialog::OnOK the dialog stays open for another try.
        return;
    }
    m_port = static_cast<int>(value);
    CDialog::OnOK();
}
