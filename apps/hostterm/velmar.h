// The document and the view the framework makes for the frame: both empty,
// the view only a parent for the engine's emulation window.
#pragma once

#include <framework/afxwin.h>

class CVelmarDoc : public CDocument {
    DECLARE_DYNCREATE(CVelmarDoc)
public:
    // The engine keeps the configuration: the document stores nothing.
    void Serialize(CArchive&) override {}
};

class CVelmarView : public CView {
    DECLARE_DYNCREATE(CVelmarView)
public:
    CVelmarView();
    ~CVelmarView() override;

    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(HDC hDC);

    DECLARE_MESSAGE_MAP()
};
