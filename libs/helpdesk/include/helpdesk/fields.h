// Input fields of an information page: their definition (name, value,
// flags, items), storage in the registry tree and the ini definition file,
// copying and the designer's check. The window half (controls on a wizard
// page) is added by the running wizard.
#pragma once

#include <framework/afx.h>
#include <framework/afxwin.h>
#include <framework/collections.h>
#include <helpdesk/errlist.h>

class CPageDataInfo;

// What a system-information field holds (0: nothing).
typedef int INFO_TYPE;

class AFX_EXT_CLASS CFieldBase : public CObject {
    DECLARE_DYNAMIC(CFieldBase)
public:
    CFieldBase();
    explicit CFieldBase(int nType);
    ~CFieldBase() override;

    virtual BOOL LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf);
    virtual BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf);
    virtual BOOL LoadFile(CString strFile, CString strName);
    virtual BOOL SaveFile(CString strFile);
    virtual int GetLineCount() { return 1; }
    // The window half: controls on a wizard page (see fieldwnd.cpp).
    virtual int GetHeight() = 0;
    virtual BOOL Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight);
    virtual void Destroy() = 0;
    virtual void Update(int bSave) = 0;
    virtual void Save();
    virtual void SetFocus() = 0;
    virtual void Copy(CFieldBase* pOther);
    virtual CFieldBase* Clone() = 0;
    virtual int GetType() = 0;
    virtual void Validate(CErrList& errors, CPageDataInfo* pPage, int bMustHaveText) = 0;

    void SetName(CString s) { m_strName = s; }
    CString GetName() const { return m_strName; }
    void SetValue(CString s) { m_strValue = s; }
    CString GetValue() const { return m_strValue; }
    void SetMandatory(int n) { m_bMandatory = n; }
    int GetMandatory() const { return m_bMandatory; }
    void SetSave(int n) { m_bSave = n; }
    int GetSave() const { return m_bSave; }
    void SetReadonlyWhenFilled(int n) { m_bReadonlyWhenFilled = n; }
    int GetReadonlyWhenFilled() const { return m_bReadonlyWhenFilled; }
    void SetInvisibleWhenFilled(int n) { m_bInvisibleWhenFilled = n; }
    int GetInvisibleWhenFilled() const { return m_bInvisibleWhenFilled; }
    void SetDesktop(int n) { m_bDesktop = n; }
    int GetDesktop() const { return m_bDesktop; }
    void SetPosition(int n) { m_nPosition = n; }
    int GetPosition() const { return m_nPosition; }
    CString GetOwnKey() const { return m_strOwnKey; }
    CString GetCommonKey() const { return m_strCommonKey; }

    // The stored type name of a field type ("Edit" ... "System"), empty for
    // a number that has none; and the reverse (-1 for an unknown text).
    static CString TypeName(int nType);
    static int TypeFromName(const CString& strName);
    // A new, empty field of a type, or null.
    static CFieldBase* CreateOfType(int nType);

protected:
    // The key the field's entry was found at (registry loads) or is to be
    // written at (saves).
    CString EntryKey(const CString& strCommonKey, const CString& strOwnBase, const CString& strOwnLeaf) const;

    CString m_strOwnKey;
    CString m_strCommonKey;
    int m_nPosition = 0;
    int m_bDesktop = 0;
    CString m_strName;
    CString m_strValue;
    int m_nTypeCode = 0;
    int m_bMandatory = 0;
    int m_bSave = 0;
    int m_bReadonlyWhenFilled = 0;
    int m_bInvisibleWhenFilled = 0;
    // The option flags by their stored order (Save, Mandatory, Readonly when
    // filled, Invisible when filled, Desktop).
    int& FlagAt(int i);
    // Where the last registry load found the entry, for the derived loaders.
    CString m_strLoadedEntry;

    // The label and the font of the window half; the control id is the
    // top coordinate given to Create plus 1026.
    void CreateFontA();
    BOOL CreateLabel(CWnd* pParent, const RECT& rect);
    void DestroyLabel();
    // Height of a control window, 0 without one.
    static int WindowHeight(HWND hWnd);
    HWND m_hLabel = nullptr;
    int m_nControlId = 0;
    HFONT m_hFont = nullptr;
};

class AFX_EXT_CLASS CFieldEdit : public CFieldBase {
    DECLARE_DYNAMIC(CFieldEdit)
public:
    CFieldEdit() : CFieldBase(0) {}
    BOOL LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL LoadFile(CString strFile, CString strName) override;
    BOOL SaveFile(CString strFile) override;
    ~CFieldEdit() override;
    int GetLineCount() override { return m_nLineCount; }
    int GetHeight() override { return WindowHeight(m_hEdit); }
    BOOL Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight) override;
    void Destroy() override;
    void Update(int bSave) override;
    void SetFocus() override;
    void Copy(CFieldBase* pOther) override;
    CFieldBase* Clone() override;
    int GetType() override { return 0; }
    void Validate(CErrList& errors, CPageDataInfo* pPage, int bMustHaveText) override;

    void SetLineCount(int n) { m_nLineCount = n < 1 ? 1 : n; }

protected:
    int m_nLineCount = 1;
    HWND m_hEdit = nullptr;
};

class AFX_EXT_CLASS CFieldCheck : public CFieldBase {
    DECLARE_DYNAMIC(CFieldCheck)
public:
    CFieldCheck() : CFieldBase(1) {}
    ~CFieldCheck() override;
    int GetHeight() override { return WindowHeight(m_hButton); }
    BOOL Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight) override;
    void Destroy() override;
    void Update(int bSave) override;
    void SetFocus() override;
    CFieldBase* Clone() override;
    int GetType() override { return 1; }
    void Validate(CErrList&, CPageDataInfo*, int) override {}

protected:
    HWND m_hButton = nullptr;
};

class AFX_EXT_CLASS CFieldSelection : public CFieldBase {
    DECLARE_DYNAMIC(CFieldSelection)
public:
    CFieldSelection() : CFieldBase(2) {}
    ~CFieldSelection() override;
    int GetHeight() override { return WindowHeight(m_hCombo); }
    BOOL Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight) override;
    void Destroy() override;
    void Update(int bSave) override;
    void SetFocus() override;
    BOOL LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL LoadFile(CString strFile, CString strName) override;
    BOOL SaveFile(CString strFile) override;
    void Copy(CFieldBase* pOther) override;
    CFieldBase* Clone() override;
    int GetType() override { return 2; }
    void Validate(CErrList& errors, CPageDataInfo* pPage, int bMustHaveText) override;

    void AddItem(CString strItem);
    void RemoveItem(CString strItem);
    POSITION GetItemHeadPosition() const { return m_items.GetHeadPosition(); }
    CString GetItemNext(POSITION& pos) const { return m_items.GetNext(pos); }
    void ClearList() { m_items.RemoveAll(); }
    int GetItemCount() const { return m_nItemCount; }
    INT_PTR GetListCount() const { return m_items.GetCount(); }

protected:
    // "Count" and "List" as read, the count checked against the items.
    BOOL TakeItems(const CString& strCount, const CString& strList);

    int m_nItemCount = 0;
    CStringList m_items{10};
    HWND m_hCombo = nullptr;
};

// An option field is a type without behaviour beyond loading its items from
// the registry; it stores nothing and copies nothing.
class AFX_EXT_CLASS CFieldOption : public CFieldBase {
    DECLARE_DYNAMIC(CFieldOption)
public:
    CFieldOption() : CFieldBase(3) {}
    BOOL LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL SaveRegistry(CString, CString, CString) override { return TRUE; }
    BOOL LoadFile(CString, CString) override { return TRUE; }
    BOOL SaveFile(CString) override { return TRUE; }
    int GetLineCount() override { return m_nCount; }
    int GetHeight() override { return 0; }
    BOOL Create(CWnd*, int, int, int, int, int) override { return TRUE; }
    void Destroy() override {}
    void Update(int) override {}
    void SetFocus() override {}
    void Copy(CFieldBase*) override {}
    CFieldBase* Clone() override;
    int GetType() override { return 3; }
    void Validate(CErrList&, CPageDataInfo*, int) override {}

    POSITION GetItemHeadPosition() const { return m_items.GetHeadPosition(); }
    CString GetItemNext(POSITION& pos) const { return m_items.GetNext(pos); }
    INT_PTR GetListCount() const { return m_items.GetCount(); }

protected:
    int m_nCount = 0;
    CStringList m_items{10};
};

class AFX_EXT_CLASS CFieldSystem : public CFieldBase {
    DECLARE_DYNAMIC(CFieldSystem)
public:
    CFieldSystem() : CFieldBase(4) {}
    BOOL LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) override;
    BOOL LoadFile(CString strFile, CString strName) override;
    BOOL SaveFile(CString strFile) override;
    // Shows nothing, but takes one pixel of the page.
    int GetHeight() override { return 1; }
    BOOL Create(CWnd*, int, int, int, int, int) override { return TRUE; }
    void Destroy() override {}
    void Update(int) override {}
    void SetFocus() override {}
    void Copy(CFieldBase* pOther) override;
    CFieldBase* Clone() override;
    int GetType() override { return 4; }
    void Validate(CErrList&, CPageDataInfo*, int) override {}

    INFO_TYPE GetInfoType() const { return m_nInfoType; }
    void SetInfoType(INFO_TYPE n) { m_nInfoType = n; }
    // Computes the value of the information type from this machine (the
    // file path serves type 15 only) and stores it, empty on any failure.
    void FindValueAndSet(CString strFile);
    // The text of type 15 for a file: dates, size and version strings.
    static CString GetFileInformation(CString strFile);

protected:
    INFO_TYPE m_nInfoType = 0;
};
