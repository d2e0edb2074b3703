// A support-wizard definition: its ordered pages (text, input fields,
// attachments, predefined data) and CWizData, the container of the pages.
#pragma once

#include <framework/afx.h>
#include <framework/collections.h>
#include <helpdesk/attach.h>
#include <helpdesk/errlist.h>
#include <helpdesk/fields.h>

// Models the pages of a support wizard as data, without windows of their own: a base holds what
// each kind of page shares, a subclass holds the content of one kind, and a container keeps the
// pages in order. Every kind can copy, check, load and save itself, in the registry or in a
// sectioned file, and does the shared part through the base class before its own content. Pages
// own the fields and attachments they hold: adding stores a clone, so the caller keeps its object,
// and the page's destructor deletes the stored ones.
class CAppData;

// The stored page types.
enum { PAGE_TEXT = 0, PAGE_INFO = 1, PAGE_ATTACH = 2, PAGE_PREDEFINED = 3 };

// The shared part of a page. The savers store the type name that GetType leads to, so a new kind
// needs its own GetType and Clone, a PAGE_ number, a type name and a case in CreateOfType.
class AFX_EXT_CLASS CPageDataBase : public CObject {
    DECLARE_DYNAMIC(CPageDataBase)
public:
    CPageDataBase() = default;

    // Takes over the name, caption, flags and position, but not the two registry keys. Overrides
    // call it first and then add their own content.
    virtual void Copy(CPageDataBase* pOther);
    // Returns a new page of the same kind, which the caller must delete.
    virtual CPageDataBase* Clone() = 0;
    virtual int GetType() = 0;
    virtual BOOL IsEmpty() = 0;
    // Appends what it finds to the list and changes nothing in it that was there before; overrides
    // add their checks to the base ones.
    virtual void Validate(CErrList& errors);
    virtual BOOL LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                              CAppData* pApp);
    virtual BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf);
    virtual BOOL LoadFile(CString strFile, CString strName, CAppData* pApp);
    virtual BOOL SaveFile(CString strFile);
    // 1 when everything the page stores can be named in that form: the page
    // and what it holds (field names, attachment descriptions).
    virtual BOOL CanSave(BOOL bFile);

    void SetName(CString s) { m_strName = s; }
    CString GetName() const { return m_strName; }
    void SetCaption(CString s) { m_strCaption = s; }
    CString GetCaption() const { return m_strCaption; }
    void SetHidden(int n) { m_bHidden = n; }
    int GetHidden() const { return m_bHidden; }
    void SetMandatory(int n) { m_bMandatory = n; }
    int GetMandatory() const { return m_bMandatory; }
    // Sets the number only. The place in a list does not change, so code that calls this must keep
    // the number and the list order in step.
    void SetPosition(int n) { m_nPosition = n; }
    int GetPosition() const { return m_nPosition; }
    // Set by LoadRegistry alone: a page that was built in memory, cloned or read from a file has
    // both keys empty.
    CString GetOwnKey() const { return m_strOwnKey; }
    CString GetCommonKey() const { return m_strCommonKey; }

    static CString TypeName(int nType);
    static int TypeFromName(const CString& strName);
    // Returns an empty page that the caller owns, or null for a number outside the PAGE_ values,
    // such as the -1 TypeFromName gives for an unknown name.
    static CPageDataBase* CreateOfType(int nType);

protected:
    // The page's registry key: own key\Pages\position.
    static CString PageKey(const CString& strOwnBase, const CString& strOwnLeaf, int nPosition);
    // The section of the file form goes by the page's name, while the registry form goes by its
    // position.
    static CString PageSection(const CString& strName);

    CString m_strName;
    CString m_strCaption;
    int m_bHidden = 0;
    int m_bMandatory = 0;
    // Part of the registry path, so it must be right before SaveRegistry: two pages with the same
    // number would write to the same key.
    int m_nPosition = 0;
    CString m_strOwnKey;
    CString m_strCommonKey;
};

// A page of plain text, stored as one numbered entry for each line.
class AFX_EXT_CLASS CPageDataText : public CPageDataBase {
    DECLARE_DYNAMIC(CPageDataText)
public:
    void Copy(CPageDataBase* pOther) override;
    CPageDataBase* Clone() override;
    int GetType() override { return PAGE_TEXT; }
    BOOL IsEmpty() override;
    void Validate(CErrList& errors) override;
    BOOL LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                      CAppData* pApp) override;
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL LoadFile(CString strFile, CString strName, CAppData* pApp) override;
    BOOL SaveFile(CString strFile) override;

    void SetText(CString s) { m_strText = s; }
    CString GetText() const { return m_strText; }

protected:
    // Lines are parted by a single line feed, which is where the savers cut the text.
    CString m_strText;
};

// A page of input fields in a fixed order. The field list is stored with the page, the fields
// themselves in places shared by the whole definition.
class AFX_EXT_CLASS CPageDataInfo : public CPageDataBase {
    DECLARE_DYNAMIC(CPageDataInfo)
public:
    ~CPageDataInfo() override;
    void Copy(CPageDataBase* pOther) override;
    CPageDataBase* Clone() override;
    int GetType() override { return PAGE_INFO; }
    BOOL IsEmpty() override { return m_fields.IsEmpty(); }
    void Validate(CErrList& errors) override;
    BOOL LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                      CAppData* pApp) override;
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL LoadFile(CString strFile, CString strName, CAppData* pApp) override;
    BOOL SaveFile(CString strFile) override;
    BOOL CanSave(BOOL bFile) override;

    // The name is compared without regard to case. The pointer stays the page's and ends with
    // RemoveField, MoveField or the page.
    CFieldBase* GetField(CString strName) const;
    // Stores a clone at the 1-based position, or at the end for -1. Returns FALSE for an empty
    // name or one the page already has.
    BOOL AddField(CFieldBase* pField, int nPosition);
    BOOL RemoveField(CString strName);
    // Puts a clone in the new place and deletes the old field, so pointers to the moved field must
    // be fetched again.
    BOOL MoveField(CString strName, int nPosition);
    POSITION GetFieldHeadPosition() const { return m_fields.GetHeadPosition(); }
    // Moves pos on before it returns, and pos is null after the last field. It must not be called
    // with a null pos.
    CFieldBase* GetFieldNext(POSITION& pos) const { return static_cast<CFieldBase*>(m_fields.GetNext(pos)); }
    INT_PTR GetFieldCount() const { return m_fields.GetCount(); }
    // On FALSE strOut holds the name of the first mandatory field without a value; on TRUE it is
    // emptied.
    BOOL CheckMandatory(CString& strOut) const;
    // The first mandatory field without a value, or null.
    CFieldBase* FirstMissingMandatory() const;

    // The page's field windows on a wizard page: laid out from the
    // rectangle's top (h: control height, l: label height, g: gap); 0 when
    // a field did not fit and it and the rest got no windows.
    BOOL CreateFields(CWnd* pParent, const RECT& rect, int h, int l, int g);
    // Calls Destroy on every field, including those that CreateFields left without a window.
    void DestroyFields();
    // Each field's Save, in list order.
    void SaveFields();

protected:
    // Holds CFieldBase objects only, as the readers cast without a check, and owns them.
    CObList m_fields{10};
};

// An information page with a type of its own, so that saving and cloning keep it apart from an
// ordinary one.
class AFX_EXT_CLASS CPageDataPredefined : public CPageDataInfo {
    DECLARE_DYNAMIC(CPageDataPredefined)
public:
    // Hidden is just the starting value: Copy and both loaders replace it with the source's flag.
    CPageDataPredefined() { m_bHidden = 1; }
    void Copy(CPageDataBase* pOther) override;
    CPageDataBase* Clone() override;
    int GetType() override { return PAGE_PREDEFINED; }
};

// A page of files and registry keys to attach, each kind in a map from name to attachment. The
// maps keep no order, so neither do the walks over them.
class AFX_EXT_CLASS CPageDataAttach : public CPageDataBase {
    DECLARE_DYNAMIC(CPageDataAttach)
public:
    ~CPageDataAttach() override;
    void Copy(CPageDataBase* pOther) override;
    CPageDataBase* Clone() override;
    int GetType() override { return PAGE_ATTACH; }
    BOOL IsEmpty() override { return m_files.IsEmpty() && m_keys.IsEmpty(); }
    void Validate(CErrList& errors) override;
    BOOL LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                      CAppData* pApp) override;
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL LoadFile(CString strFile, CString strName, CAppData* pApp) override;
    BOOL SaveFile(CString strFile) override;
    BOOL CanSave(BOOL bFile) override;

    CFileAttachment* GetFile(CString strName) const;
    // Stores a clone and returns FALSE for an empty name or a file that GetFile already finds.
    BOOL AddFile(CFileAttachment* pFile);
    // Needs the name the file is stored under, as it is not reduced the way GetFile does it.
    BOOL RemoveFile(CString strName);
    POSITION GetFileHeadPosition() const { return m_files.GetStartPosition(); }
    CFileAttachment* GetFileNext(POSITION& pos) const;

    CKeyAttachment* GetRegistryKey(CString strName) const;
    BOOL AddRegistryKey(CKeyAttachment* pKey);
    BOOL RemoveRegistryKey(CString strName);
    POSITION GetRegistryKeyHeadPosition() const { return m_keys.GetStartPosition(); }
    CKeyAttachment* GetRegistryKeyNext(POSITION& pos) const;

protected:
    BOOL LoadRegistryPageFiles(int nPosition, CString strOwnBase, CString strOwnLeaf, CAppData* pApp);
    BOOL LoadRegistryPageKeys(int nPosition, CString strOwnBase, CString strOwnLeaf);
    BOOL SaveRegistryPageFiles(CString strOwnBase, CString strOwnLeaf);
    BOOL SaveRegistryPageKeys(CString strOwnBase, CString strOwnLeaf);
    BOOL LoadFilePageFiles(CString strFile, CString strName, CAppData* pApp);
    BOOL LoadFilePageKeys(CString strFile, CString strName);
    BOOL SaveFilePageFiles(CString strFile);
    BOOL SaveFilePageKeys(CString strFile);
    // Stores a loaded attachment under its name, replacing one stored there.
    void StoreFile(CFileAttachment* pFile);
    // Takes over the object itself, not a clone, and so must get one made with new.
    void StoreKey(CKeyAttachment* pKey);

    // The map key is the name at the time of storing; renaming a stored attachment does not move
    // its entry.
    CMapStringToOb m_files{10};
    CMapStringToOb m_keys{10};
};

class AFX_EXT_CLASS CWizData : public CObject {
    DECLARE_DYNAMIC(CWizData)
public:
    CWizData() = default;
    ~CWizData() override;

    CPageDataBase* GetPage(CString strName) const;
    BOOL AddPage(CPageDataBase* pPage, int nPosition);
    BOOL RemovePage(CString strName);
    BOOL MovePage(CString strName, int nPosition);
    POSITION GetPageHeadPosition() const { return m_pages.GetHeadPosition(); }
    // The cast has no check, so the list may hold page objects only.
    CPageDataBase* GetPageNext(POSITION& pos) const { return static_cast<CPageDataBase*>(m_pages.GetNext(pos)); }
    INT_PTR GetPageCount() const { return m_pages.GetCount(); }

    BOOL PageNameExist(CString strName, CPageDataBase* pIgnore) const;
    BOOL FieldNameExist(CString strName, CFieldBase* pIgnore, CPageDataInfo* pPage) const;
    BOOL FileNameExist(CString strName, CFileAttachment* pIgnore) const;
    BOOL FileDescrExist(CString strDescription, CFileAttachment* pIgnore) const;
    BOOL KeyNameExist(CString strName, CKeyAttachment* pIgnore) const;
    BOOL KeyDescrNameExist(CString strDescription, CKeyAttachment* pIgnore) const;
    static CString FindCopyName1(CString strName);
    static CString FindCopyName2(CString strName);
    CString GetMailFromAddress() const;
    void Validate(CErrList& errors);

    // 1 when every page can be stored in that form; the savers refuse (and
    // write nothing) otherwise, so a caller may test before it deletes.
    BOOL CanSaveRegistry() const;
    BOOL CanSaveFile() const;

    BOOL LoadRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf, CAppData* pApp);
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf);
    BOOL LoadFile(CString strFile, CAppData* pApp);
    BOOL SaveFile(CString strFile);

    CString GetOwnKey() const { return m_strOwnKey; }
    CString GetCommonKey() const { return m_strCommonKey; }

protected:
    CString m_strOwnKey;
    CString m_strCommonKey;
    CObList m_pages{10};
};
