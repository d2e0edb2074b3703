// Stand-in body of the terminal view; see view_double.h.
#include "view_double.h"

IMPLEMENT_DYNCREATE(CPSMgr, CView)

void CPSMgr::OnDraw(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(0, 0, 0));
}
