// CDocument: views, title and path, loading and storing through Serialize.
#include <framework/docview.h>
#include <framework/winapp.h>

// Keeps a document's views, title and path, and carries out its loading, saving and closing.
// AddView and RemoveView keep the view list and each view's m_pDocument in step, and when the last
// view goes, a document with m_bAutoDelete set closes itself. OnOpenDocument and OnSaveDocument
// both run Serialize over an archive on the file and clear the modified flag only after success.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument() {
    // Views outliving their document would point at freed memory.
    for (POSITION pos = GetFirstViewPosition(); pos;) GetNextView(pos)->m_pDocument = nullptr;
    if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
    m_strTitle = lpszTitle;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        if (pFrame != nullptr) pFrame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
    m_strPathName = lpszPathName != nullptr ? lpszPathName : "";
    CString strTitle = m_strPathName;
    // ReverseFind gives -1 when there is no separator, so n + 1 works in both cases:
    // "C:\docs\a.txt" gives 7 and the title "a.txt", while a plain "a.txt" gives -1 and is used
    // whole.
    int n = std::max(strTitle.ReverseFind('\\'), strTitle.ReverseFind('/'));
    SetTitle(strTitle.Mid(n + 1));
    CWinApp* pApp = AfxGetApp();
    if (bAddToMRU && pApp != nullptr && !m_strPathName.IsEmpty()) pApp->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView) {
    if (pView == nullptr || m_viewList.Find(pView) != nullptr) return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    POSITION pos = m_viewList.Find(pView);
    if (pos == nullptr) return;
    m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    // A document whose last view went away goes with it.
    if (m_viewList.IsEmpty() && m_bAutoDelete) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* pView = GetNextView(pos);
        if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
    CFile file;
    CFileException fe;
    // The file is opened before the old contents are deleted, so a missing file leaves the
    // document as it was. A failure while reading leaves it empty.
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe)) return FALSE;
    DeleteContents();
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    if (!ar.IsOK()) {
        DeleteContents();
        return FALSE;
    }
    ar.Close();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
    CFile file;
    CFileException fe;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe)) return FALSE;
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
    // Close writes out what is still buffered, so the check comes after it; a full disk may show
    // only then.
    if (!ar.IsOK()) return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Destroys the frames until no view is left. Each pass has to remove the first view, through its
// frame or directly, or the loop would not end. The flag is put back only after that, and nothing
// may touch the document after the delete.
void CDocument::OnCloseDocument() {
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the frames' destruction must not delete us twice
    while (!m_viewList.IsEmpty()) {
        CView* pView = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != nullptr && ::IsWindow(pFrame->m_hWnd)) {
            pFrame->DestroyWindow();
        } else {
            RemoveView(pView);
        }
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The document's own handlers come first; the template gets only what they leave.
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
