// What a support report takes along besides the user's input: files of the
// machine (found through a search path of directories or keywords) and
// registry keys.
#pragma once

#include <framework/afx.h>
#include <framework/collections.h>
#include <helpdesk/errlist.h>

// Models the extra items of a report as a common base with a name and a description, and two kinds
// derived from it, files and registry keys. Both kinds load from and save to either the registry
// or an ini file, and both point back to the page that holds them. Only the file kind also refers
// to an application and carries a search path and keywords.
class CPageDataAttach;
class CAppData;

class AFX_EXT_CLASS CAttachment : public CObject {
    DECLARE_DYNAMIC(CAttachment)
public:
    CAttachment() = default;
    void SetDescription(CString s) { m_strDescription = s; }
    CString GetDescription() const { return m_strDescription; }
    void SetName(CString s) { m_strName = s; }
    CString GetName() const { return m_strName; }

protected:
    CString m_strDescription;
    CString m_strName;
};

class AFX_EXT_CLASS CFileAttachment : public CAttachment {
    DECLARE_DYNAMIC(CFileAttachment)
public:
    explicit CFileAttachment(CPageDataAttach* pOwner = nullptr);

    BOOL LoadRegistry(CString strPosition, CString strDescription, CString strOwnBase, CString strOwnLeaf,
                      CAppData* pApp);
    BOOL SaveRegistry(CString strPosition, CString strOwnBase, CString strOwnLeaf);
    BOOL LoadFile(CString strFile, CString strDescription, CAppData* pApp);
    BOOL SaveFile(CString strFile);

    void Copy(CFileAttachment* pOther);
    CFileAttachment* Clone();
    void Validate(CErrList& errors);

    POSITION GetKeywordHeadPosition() const { return m_keywords.GetHeadPosition(); }
    // Returns the entry at pos and moves pos on, leaving it null after the last one. Start from
    // GetKeywordHeadPosition, which is null for an empty list, and stop at null.
    CString GetKeywordNext(POSITION& pos) const { return m_keywords.GetNext(pos); }
    static CString GetInstallDirKeyword();

    void AddPath(CString strPath);
    void RemovePath(CString strPath);
    POSITION GetSearchPathHeadPosition() const { return m_searchPath.GetHeadPosition(); }
    CString GetSearchPathNext(POSITION& pos) const { return m_searchPath.GetNext(pos); }
    // Empties the search path only; m_keywords keeps its entries.
    void ClearSearchPath() { m_searchPath.RemoveAll(); }
    BOOL IsSearchPathEmpty() const { return m_searchPath.IsEmpty(); }

    CString ResolveKeyword(CString strText) const;
    CString GetSuffix(CString strPath) const;
    BOOL GetFullPath(CString& strOut) const;

    void SetOwnerPage(CPageDataAttach* p) { m_pOwner = p; }
    CPageDataAttach* GetOwnerPage() const { return m_pOwner; }
    void SetApplication(CAppData* p) { m_pApp = p; }
    CAppData* GetApplication() const { return m_pApp; }

protected:
    CString SearchPathList() const;
    void TakeSearchPath(const CString& strList);

    // A plain pointer that this class declares no destructor to release, so the page must outlive
    // the attachment or be replaced through SetOwnerPage.
    CPageDataAttach* m_pOwner;
    // The 10 is the list's allocation block size, not a limit on the number of entries.
    CStringList m_searchPath{10};
    CStringList m_keywords{10};
    // Null until an application is set, so code that uses it has to allow for a file attachment
    // without one.
    CAppData* m_pApp = nullptr;
};

class AFX_EXT_CLASS CKeyAttachment : public CAttachment {
    DECLARE_DYNAMIC(CKeyAttachment)
public:
    explicit CKeyAttachment(CPageDataAttach* pOwner = nullptr) : m_pOwner(pOwner) {}

    BOOL LoadRegistry(CString strPosition, CString strDescription, CString strOwnBase, CString strOwnLeaf);
    BOOL SaveRegistry(CString strPosition, CString strOwnBase, CString strOwnLeaf);
    BOOL LoadFile(CString strFile, CString strDescription);
    BOOL SaveFile(CString strFile);

    void Copy(CKeyAttachment* pOther);
    CKeyAttachment* Clone();
    // Adds nothing to the list, so a key attachment never shows up as an error, not even with an
    // empty name.
    void Validate(CErrList&) {}

    void SetOwnerPage(CPageDataAttach* p) { m_pOwner = p; }
    CPageDataAttach* GetOwnerPage() const { return m_pOwner; }

protected:
    CPageDataAttach* m_pOwner;
};
