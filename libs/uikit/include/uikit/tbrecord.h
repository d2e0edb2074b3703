// The text form of one tool-bar button in its profile section:
//   module-flag id bitmap-id state $label$tip$bitmap-file
#pragma once

#include <framework/afx.h>

struct AFX_EXT_CLASS ToolBarButtonProfileRecord {
    UINT nModuleFlag = 0;
    UINT nID = 0;
    UINT nBitmapID = 0;
    UINT nState = 0;
    CString strLabel;
    CString strTip;
    CString strFile;

    // FALSE when the four leading numbers are not all there.
    BOOL Parse(LPCSTR lpszValue);
    CString Format() const;
};
