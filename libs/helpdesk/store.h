// The two stored forms of a definition: registry access by key-path texts,
// ini entries read whole, comma lists, and the test whether a name can be
// one component of a key path or an ini section.
#pragma once

#include <framework/afx.h>
#include <platform/win32.h>

#include <vector>

// Exported for the library's own tests and tools; not part of its interface.
namespace helpdesk {

// Registry access by key path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."). Every
// operation closes what it opened.
TVAPI_EXPORT HKEY SplitRootKey(CString& strPath);
TVAPI_EXPORT BOOL WriteRegString(CString strKey, CString strValue, const CString& strText);
TVAPI_EXPORT BOOL ReadRegString(CString strKey, CString strValue, CString& strOut);
TVAPI_EXPORT BOOL RegKeyExists(CString strKey);
TVAPI_EXPORT BOOL DeleteRegValue(CString strKey, CString strValue);
TVAPI_EXPORT BOOL DeleteKeyTree(CString strKey);
// Names of a key's subkeys in enumeration order (empty names skipped);
// 0 when the key cannot be opened.
TVAPI_EXPORT BOOL EnumSubkeys(CString strKey, std::vector<CString>& names);

TVAPI_EXPORT CString JoinKey(const CString& a, const CString& b);

// The registry changes of one save, written to the store at once.
class RegBatch {
public:
    RegBatch() { TvRegBeginBatch(); }
    ~RegBatch() { TvRegEndBatch(); }
    RegBatch(const RegBatch&) = delete;
    RegBatch& operator=(const RegBatch&) = delete;
};

// Ini entries, read whole however long.
TVAPI_EXPORT CString ReadIni(const CString& strFile, const CString& strSection, const CString& strEntry,
                const CString& strDefault = CString());
TVAPI_EXPORT BOOL WriteIni(const CString& strFile, const CString& strSection, const CString& strEntry, const CString& strText);

// Comma lists: "," inside an item is doubled.
TVAPI_EXPORT void AppendListItem(CString& strList, const CString& strItem);
TVAPI_EXPORT std::vector<CString> ReadList(CString strList);

// A name that stands alone as one registry key component: not empty, no
// backslash, no control character. In the file form a section name must not
// hold "]" or a control character either.
TVAPI_EXPORT BOOL IsKeyComponent(const CString& strName);
TVAPI_EXPORT BOOL IsSectionName(const CString& strName);

// "Yes" flags of pages and fields.
inline BOOL IsYes(const CString& s) { return s.CompareNoCase("Yes") == 0; }

}  // namespace helpdesk
