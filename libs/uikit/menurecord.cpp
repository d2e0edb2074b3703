// The text form of one menu item record in the ".mnu" profile:
//   level popup id non-insertable non-removable non-editable constant "text" state [macro]
#include <uikit/custmenu.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// One decimal number at p (blanks before it skipped); false when none.
bool ReadNumber(const char*& p, long long& value) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = v;
    p = end;
    return true;
}

}  // namespace

BOOL MenuItemProfileRecord::Parse(LPCSTR lpszRecord) {
    *this = MenuItemProfileRecord();
    if (lpszRecord == nullptr) return FALSE;
    const char* p = lpszRecord;
    long long numbers[7] = {};
    int count = 0;
    while (count < 7 && ReadNumber(p, numbers[count])) ++count;
    if (count == 0 || numbers[0] < 0) return FALSE;
    nLevel = static_cast<int>(numbers[0]);
    bPopup = numbers[1] != 0;
    nID = static_cast<UINT>(numbers[2]);
    bNonInsertable = numbers[3] != 0;
    bNonRemovable = numbers[4] != 0;
    bNonEditable = numbers[5] != 0;
    bConstant = numbers[6] != 0;
    // The text runs from the first blank-quote to the first quote-blank
    // after it; the state follows.
    const char* open = std::strstr(lpszRecord, " \"");
    if (open == nullptr) return FALSE;
    const char* text = open + 2;
    const char* close = std::strstr(text, "\" ");
    if (close == nullptr) return FALSE;
    strText = CString(text, static_cast<int>(close - text));
    p = close + 2;
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return FALSE;
    char* end = nullptr;
    unsigned long long state = std::strtoull(p, &end, 10);
    nState = state > UINT_MAX ? UINT_MAX : static_cast<UINT>(state);
    if (*end == ' ' && end[1] != 0) {
        strMacro = end + 1;
        bHasMacro = TRUE;
    }
    return TRUE;
}

CString MenuItemProfileRecord::Format() const {
    CString str;
    if (bPopup)
        str.Format("%d 1 0 0 0 0 %d \"%s\" %u", nLevel, bConstant, static_cast<LPCSTR>(strText), nState);
    else if (nID == 0)
        str.Format("%d 0 0 0 0 0 0 \"Separator\" %u", nLevel, nState);
    else
        str.Format("%d 0 %d %d %d %d %d \"%s\" %u", nLevel, static_cast<int>(nID), bNonInsertable, bNonRemovable,
                   bNonEditable, bConstant, static_cast<LPCSTR>(strText), nState);
    if (bHasMacro && !bPopup && nID != 0) {
        str += ' ';
        str += strMacro;
    }
    return str;
}
