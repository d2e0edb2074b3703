// A frame window around the terminal's split window, for tests and
// benchmarks that need the view in a window of its own; `Split` may be a
// subclass that watches what the views are told.
#pragma once

#include "splitwnd.h"

#include <framework/afxwin.h>
#include <framework/splitter.h>

namespace viewtest {

class CSplitDoc : public CDocument {};

template <class Split = CSplitWnd>
class CSplitFrame : public CFrameWnd {
public:
    Split split;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
        return split.Create(this, 2, 1, CSize(10, 10), context, WS_CHILD | WS_VISIBLE | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                            AFX_IDW_PANE_FIRST);
    }
    void PostNcDestroy() override {}
};

}  // namespace viewtest
