// Document templates: making documents, frames and views together.
#include <framework/docview.h>

// Makes documents, frames and views from runtime classes and a resource ID, and in the
// single-document template keeps one document and uses it again. OpenDocumentFile takes the
// present document or creates one, makes a frame if no view has one yet, and then lets the
// document start empty or load a path. The view class and the document reach the new frame through
// a CCreateContext. AddDocument and RemoveDocument keep the template's pointer and the document's
// pointer back in step.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    return AfxExtractSubString(rString, m_strDocStrings, index);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

CDocument* CDocTemplate::CreateNewDocument() {
    if (m_pDocClass == nullptr) return nullptr;
    CObject* pObject = m_pDocClass->CreateObject();
    // An object of the wrong class is deleted here, since nobody else holds it; deleting null does
    // nothing.
    if (pObject == nullptr || !pObject->IsKindOf(RUNTIME_CLASS(CDocument))) {
        delete pObject;
        return nullptr;
    }
    auto* pDoc = static_cast<CDocument*>(pObject);
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (m_pFrameClass == nullptr) return nullptr;
    CObject* pObject = m_pFrameClass->CreateObject();
    if (pObject == nullptr || !pObject->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        delete pObject;
        return nullptr;
    }
    auto* pFrame = static_cast<CFrameWnd*>(pObject);
    // A frame whose window came and went has deleted itself already.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* pDoc = GetNextDoc(pos);
        pDoc->OnCloseDocument();
        // Closing a document can take it out of the template, so the old position is not used
        // again and the search starts from the front.
        pos = GetFirstDocPosition();
    }
}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc != nullptr) {
        CDocument* pDoc = m_pOnlyDoc;
        // Both links are cut before the delete, so the document's destructor does not call
        // RemoveDocument on a template that is itself being destroyed.
        m_pOnlyDoc = nullptr;
        pDoc->m_pDocTemplate = nullptr;
        delete pDoc;
    }
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
    // The position is only a mark that there is a document to fetch. GetNextDoc sets it to null,
    // so a loop over the documents runs once.
    return m_pOnlyDoc ? BEFORE_START_POSITION : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
    rPos = nullptr;
    return m_pOnlyDoc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    m_pOnlyDoc = pDoc;
    CDocTemplate::AddDocument(pDoc);
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
    CDocTemplate::RemoveDocument(pDoc);
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString strTitle;
    if (!GetDocString(strTitle, docName) || strTitle.IsEmpty()) strTitle = "Untitled";
    pDocument->SetTitle(strTitle);
}

// Returns the document, or null if the user keeps the old one, a part cannot be created or the
// loading fails. A null path means a new, empty document.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDoc = m_pOnlyDoc;
    CFrameWnd* pFrame = nullptr;
    BOOL bCreated = FALSE;
    if (pDoc != nullptr) {
        if (!pDoc->SaveModified()) return nullptr;
        POSITION pos = pDoc->GetFirstViewPosition();
        if (pos) pFrame = pDoc->GetNextView(pos)->GetParentFrame();
    } else {
        pDoc = CreateNewDocument();
        if (pDoc == nullptr) return nullptr;
        bCreated = TRUE;
    }
    if (pFrame == nullptr) {
        // A frame that fails may already have created and lost its view, and losing the last view
        // closes an auto-deleting document. With the flag off the document survives, and the
        // delete below is the only one.
        BOOL bAutoDelete = pDoc->m_bAutoDelete;
        pDoc->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
        pFrame = CreateNewFrame(pDoc, nullptr);
        pDoc->m_bAutoDelete = bAutoDelete;
        if (pFrame == nullptr) {
            if (bCreated) delete pDoc;
            return nullptr;
        }
    }
    if (lpszPathName == nullptr) {
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            // Only the frame is destroyed: its view goes with it, and an auto-deleting document
            // follows its last view. A frame that was there before the call stays.
            if (bCreated) pFrame->DestroyWindow();
            return nullptr;
        }
    } else {
        if (!pDoc->OnOpenDocument(lpszPathName)) {
            if (bCreated) pFrame->DestroyWindow();
            return nullptr;
        }
        pDoc->SetPathName(lpszPathName);
    }
    CWinApp* pApp = AfxGetApp();
    // The first frame becomes the main window only if the application has none yet.
    if (bCreated && pApp != nullptr && pApp->m_pMainWnd == nullptr) pApp->m_pMainWnd = pFrame;
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
