// The frame's tree pane, its busy mark and its network commands.
#include "founddemo.h"
#include "resource.h"

#include <foundation/foundation_strings.h>

#include <algorithm>
#include <string>

namespace {

// One of the library's texts.
CString LibraryText(UINT id) {
    CString text;
    LibraryLoadString(text, id);
    return text;
}

constexpr int kStateHeight = 20;

CFoundDemoApp& App() { return *static_cast<CFoundDemoApp*>(AfxGetApp()); }

// The program's own folder: the tree's folder when none is set.
CString ProgramFolder() {
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    CString folder = path;
    const int slash = folder.ReverseFind('\\');
    return slash > 0 ? folder.Left(slash) : folder;
}

// Makes the frame's connection object once; a construction that failed
// leaves no window, is deleted here and told in the log.
template <class Connection>
bool MakeConnection(Connection*& connection, CWnd* frame) {
    if (connection != nullptr) return true;
    connection = new Connection(frame, FALSE, TV_CONNECTION_MESSAGE);
    if (connection->GetSafeHwnd() != nullptr) return true;
    delete connection;
    connection = nullptr;
    App().LogOpen();
    App().LogWrite(LibraryText(IDS_FOUND_TCP_WINDOW), nullptr);
    return false;
}

}  // namespace

BOOL CDemoFrame::CreatePanes() {
    if (!m_tree.Create(nullptr, "Folders", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), this,
                       IDC_DEMO_TREE)) {
        return FALSE;
    }
    if (!m_files.Create(WS_VISIBLE | LBS_SORT | LBS_NOTIFY | LBS_EXTENDEDSEL, CRect(0, 0, 10, 10), this, IDC_DEMO_FILES,
                        "Name\tSize\tKind")) {
        return FALSE;
    }
    m_tree.SetFileList(&m_files);
    m_busy = new CTVAnimator;
    if (!m_busy->Create(&m_statusBar, IDC_DEMO_BUSY, CRect(0, 0, 18, 18), -1, 0, 0)) {
        delete m_busy;  // no window: still ours
        m_busy = nullptr;
    }
    m_tree.SetBusyMark(m_busy);
    const CString& folder = App().Settings().treeFolder;
    m_tree.ShowFolder(folder.IsEmpty() ? ProgramFolder() : folder, FALSE);
    return TRUE;
}

// The settings line keeps the top of the pane's room; the tree takes the
// rest. The busy mark sits at the status bar's right end.
void CDemoFrame::RecalcLayout(BOOL bNotify) {
    CTVFrameWnd::RecalcLayout(bNotify);
    if (m_state.m_hWnd == nullptr || m_tree.m_hWnd == nullptr || m_files.m_hWnd == nullptr) return;
    CRect pane;
    m_state.GetWindowRect(&pane);
    ScreenToClient(&pane);
    const int split = std::min<int>(pane.bottom, pane.top + kStateHeight);
    m_state.MoveWindow(pane.left, pane.top, pane.Width(), split - pane.top);
    // The tree on the left, the files of the folder last loaded on the right.
    const int middle = pane.left + pane.Width() * 2 / 5;
    m_tree.MoveWindow(pane.left, split, middle - pane.left, std::max<int>(0, pane.bottom - split));
    m_files.MoveWindow(middle, split, pane.right - middle, std::max<int>(0, pane.bottom - split));
    if (m_busy != nullptr && m_statusBar.m_hWnd != nullptr) {
        CRect bar;
        m_statusBar.GetClientRect(&bar);
        const int size = std::max<int>(0, bar.Height() - 4);
        m_busy->MoveWindow(bar.right - size - 20, 2, size, size);
    }
}

// The keys go to the tree.
void CDemoFrame::OnSetFocus(CWnd*) {
    if (m_tree.m_hWnd != nullptr) m_tree.SetFocus();
}

void CDemoFrame::OnViewHideFiles() {
    m_tree.ShowFolder(m_tree.Folder(), !m_tree.HidesFiles());
}

void CDemoFrame::OnNetConnect() {
    CNetDialog dialog(IDD_NET_CONNECT, this);
    if (dialog.DoModal() != IDOK) return;
    if (!MakeConnection(m_connection, this)) return;
    if (!m_connection->Connect(static_cast<WORD>(dialog.m_port), dialog.m_host)) {
        CString text;
        text.Format(LibraryText(IDS_FOUND_CONNECT_FAILED), static_cast<const char*>(dialog.m_host));
        App().LogOpen();
        App().LogWrite(text, nullptr);
    }
}

void CDemoFrame::OnNetListen() {
    CNetDialog dialog(IDD_NET_LISTEN, this);
    dialog.m_port = 2323;
    if (dialog.DoModal() != IDOK) return;
    if (!MakeConnection(m_server, this)) return;
    m_server->SetPort(static_cast<WORD>(dialog.m_port));
    App().LogOpen();
    if (m_server->StartListening()) {
        App().LogWrite("Listening on port", std::to_string(dialog.m_port).c_str());
    } else {
        CString text;
        text.Format(LibraryText(IDS_FOUND_LISTEN_FAILED), dialog.m_port);
        App().LogWrite(text, nullptr);
    }
}

// The list's rows in FILES.STG beside the program, storage "Files"; a
// failure is told in the log with the storage's code.
namespace {

CString ListFile() { return ProgramFolder() + "\\FILES.STG"; }

void TellListResult(const char* what, BOOL ok, LONG code) {
    if (ok) return;
    CString text;
    text.Format("%s failed (code 0x%08X)", what, static_cast<unsigned>(code));
    App().LogOpen();
    App().LogWrite(text, nullptr);
}

}  // namespace

void CDemoFrame::OnListSave() {
    LONG code = 0;
    TellListResult("Save List", m_files.Save(ListFile(), "Files", code), code);
}

void CDemoFrame::OnListLoad() {
    LONG code = 0;
    TellListResult("Load List", m_files.Load(ListFile(), "Files", code), code);
}
