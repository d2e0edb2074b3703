// The demonstration program's tree of a folder, its busy mark, and its
// connections whose data goes to the log window.
#pragma once

#include <foundation/animator.h>
#include <foundation/connection.h>
#include <foundation/hiertree.h>
#include <foundation/tvlistbox.h>

// A folder or a file of the tree, by its full Windows path.
class CFolderItem : public CTVHierTreeItem {
public:
    CFolderItem(CTVHierTree* tree, const char* name, const CString& path, BOOL folder, BOOL hideLeaves)
        : CTVHierTreeItem(tree, name, folder, nullptr, nullptr, hideLeaves), m_path(path) {}
    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

// A list box that gives its rows to the test driver (a line a row, cells
// by tabs).
class CShownList : public CTVListBox {
public:
    LRESULT OnTestText(WPARAM, LPARAM answer);

protected:
    DECLARE_MESSAGE_MAP()
};

// The files of a folder: name, size and kind, sorted by a column.
class CFileList : public CShownList {
public:
    void ShowFolder(const CString& path);
    const CString& Folder() const { return m_folder; }

protected:
    CString m_folder;
};

// A list whose selected rows go to another such list by dragging, and to
// any program through the clipboard (as text, and as cells for these
// lists); Tab gives the focus to its partner.
class CRowList : public CShownList {
public:
    void SetPartner(CRowList* partner) { m_partner = partner; }
    int CacheSelectedRows(COleDataSource* source, BOOL forDrag) override;
    void DeleteSelectedRows() override;
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override;
    BOOL OnDataPaste(COleDataObject* data) override;

protected:
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL TakeRows(COleDataObject* data);
    CRowList* m_partner = nullptr;
    DECLARE_MESSAGE_MAP()
};

// Two lists trading rows.
class CTradeWindow : public CWnd {
public:
    static CTradeWindow* Open();
    void PostNcDestroy() override { delete this; }

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* oldWnd);
    CRowList m_left;
    CRowList m_right;
    DECLARE_MESSAGE_MAP()
};

// Loads a folder's entries when it is first selected: the loading is posted
// to itself, so the busy mark shows while it runs.
class CFolderTree : public CTVHierTree {
public:
    void ShowFolder(const CString& path, BOOL hideFiles);
    void SetBusyMark(CTVAnimator* mark) { m_busy = mark; }
    // The list that shows the files of each folder loaded.
    void SetFileList(CFileList* list) { m_files = list; }
    BOOL HidesFiles() const { return m_hideFiles; }
    const CString& Folder() const { return m_folder; }

    void OnInitialUpdate(CTVHierTreeItem* item) override;
    LRESULT OnLoadFolder(WPARAM, LPARAM item);
    LRESULT OnTestText(WPARAM, LPARAM answer);

protected:
    CTVAnimator* m_busy = nullptr;
    CFileList* m_files = nullptr;
    CString m_folder;
    BOOL m_hideFiles = FALSE;
    DECLARE_MESSAGE_MAP()
};

// A connection whose received data is written to the log.
class CLoggedConnection : public CTVConnection {
public:
    using CTVConnection::CTVConnection;

protected:
    LRESULT OnEventConnect() override;
    LRESULT OnEventDisconnect() override;
    LRESULT OnEventRead() override;
};

// A server whose callers' data is written to the log.
class CLoggedServer : public CTVConnectionServer {
public:
    using CTVConnectionServer::CTVConnectionServer;

protected:
    LRESULT OnEventAccepted() override;
    LRESULT OnEventRead() override;
    LRESULT OnEventDisconnect() override;
};

// Host and port of Connect, or the port of Listen.
class CNetDialog : public CDialog {
public:
    CNetDialog(UINT id, CWnd* parent) : CDialog(id, parent) {}
    CString m_host = "127.0.0.1";
    int m_port = 23;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The queued packets of a connection as log lines.
void LogPackets(CTVConnection* connection);
