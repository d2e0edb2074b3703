/*
 * Collects the faults that validation finds and turns their codes into texts and groups. CErrList
 * owns the CWizError objects added to it and deletes them in Empty, which the destructor also
 * calls. An error code doubles as the index into the text table, so the table order, the
 * WIZ_ERRORS values and the number ranges of the group tests have to change together.
 */
#include <helpdesk/errlist.h>

namespace {

// The designer shows these texts; a "%s" is the faulty item's name, filled
// in by the caller.
constexpr const char* kErrorTexts[] = {
    "No Errors were found.",
    "Wizard has no pages",
    "Wizard does not contain Identification page",
    "Caption is empty.",
    "Page is empty.",
    "'%s' - Selection field must contain at least 2 values.",
    "'%s' - A valid File name must contain either full path nor search path.",
    "No Quorvis servers are defined.",
    "None of the Quorvis servers is checked for connection by default.",
    "'%s' is not a valid server name.",
    "'%s' - Predefined Data field must contain text.",
    "No applications are defined.",
};

}  // namespace

// Faults in a single item, such as an empty caption or a bad server name, are not fatal.
BOOL CWizError::IsFatalError() const {
    switch (code) {
    case WIZERR_NO_PAGES:
    case WIZERR_NO_IDENTIFICATION:
    case WIZERR_NO_SERVERS:
    case WIZERR_NO_ACTIVE_SERVER:
    case WIZERR_NO_APPLICATIONS:
        return TRUE;
    default:
        return FALSE;
    }
}

CErrList::~CErrList() { Empty(); }

// owner and item are kept as bare numbers and are not freed with the error.
void CErrList::AddError(WIZ_ERRORS code, UINT_PTR owner, INT_PTR item) {
    CWizError* pError = new CWizError;
    pError->code = code;
    pError->owner = owner;
    pError->item = item;
    AddTail(pError);
}

void CErrList::Empty() {
    while (!IsEmpty()) delete static_cast<CWizError*>(RemoveTail());
}

// A code outside the table gives an empty text.
CString CErrList::GetErrString(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts))) return CString();
    return CString(kErrorTexts[code]);
}

// The four group tests split codes 1 to 11 without overlap; 0, the "No Errors" entry, belongs to
// none.
BOOL CErrList::IsPageError(int code) { return code >= 1 && code <= 6; }
BOOL CErrList::IsCallNowError(int code) { return code >= 7 && code <= 9; }
BOOL CErrList::IsPredefError(int code) { return code == 10; }
BOOL CErrList::IsAppError(int code) { return code == 11; }

BOOL CErrList::HasFatalErrors() const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (static_cast<const CWizError*>(GetNext(pos))->IsFatalError()) return TRUE;
    }
    return FALSE;
}
