// The designer's error list: what a support-wizard definition lacks, as
// records of a code, the object that holds the faulty item and the item.
#pragma once

#include <framework/afx.h>
#include <framework/collections.h>

enum WIZ_ERRORS {
    WIZERR_NONE = 0,
    WIZERR_NO_PAGES = 1,
    WIZERR_NO_IDENTIFICATION = 2,
    WIZERR_EMPTY_CAPTION = 3,
    WIZERR_EMPTY_PAGE = 4,
    WIZERR_SELECTION_VALUES = 5,
    WIZERR_FILE_PATH = 6,
    WIZERR_NO_SERVERS = 7,
    WIZERR_NO_ACTIVE_SERVER = 8,
    WIZERR_SERVER_NAME = 9,
    WIZERR_PREDEFINED_TEXT = 10,
    WIZERR_NO_APPLICATIONS = 11,
};

class AFX_EXT_CLASS CWizError {
public:
    CWizError() {}
    ~CWizError() {}
    CWizError& operator=(const CWizError& other) = default;
    CWizError(const CWizError& other) = default;

    BOOL IsFatalError() const;

    WIZ_ERRORS code;
    UINT_PTR owner;
    INT_PTR item;
};

class AFX_EXT_CLASS CErrList : public CPtrList {
public:
    CErrList() : CPtrList(10) {}
    ~CErrList() override;

    void AddError(WIZ_ERRORS code, UINT_PTR owner, INT_PTR item);
    void Empty();

    static CString GetErrString(int code);
    static BOOL IsPageError(int code);
    static BOOL IsCallNowError(int code);
    static BOOL IsPredefError(int code);
    static BOOL IsAppError(int code);
    BOOL HasFatalErrors() const;

    // The record at a list position, for the designer's walk.
    CWizError* GetErrorAt(POSITION pos) const { return static_cast<CWizError*>(GetAt(pos)); }
};
