// Registered applications: a path written out or looked up in the registry,
// one application's record, and a reader of version resources.
#pragma once

#include <framework/afx.h>

class AFX_EXT_CLASS CPath : public CObject {
    DECLARE_DYNAMIC(CPath)
public:
    CPath() = default;
    CPath(const CPath& other);
    explicit CPath(CString strName) : m_strName(strName) {}
    CPath(CString strKey, CString strValueName) : m_strKey(strKey), m_strValueName(strValueName) {}
    CPath& operator=(const CPath& other);

    void SetName(CString s) { m_strName = s; }
    CString GetName() const { return m_strName; }
    void SetKey(CString s) { m_strKey = s; }
    CString GetKey() const { return m_strKey; }
    void SetValueName(CString s) { m_strValueName = s; }
    CString GetValueName() const { return m_strValueName; }
    CString GetFullPath() const;
    BOOL IsEmpty() const { return m_strName.IsEmpty() && m_strKey.IsEmpty() && m_strValueName.IsEmpty(); }

protected:
    CString m_strName;
    CString m_strKey;
    CString m_strValueName;
};

class AFX_EXT_CLASS CAppData : public CObject {
    DECLARE_DYNAMIC(CAppData)
public:
    CAppData() = default;

    void SetAppName(CString s) { m_strName = s; }
    CString GetAppName() const { return m_strName; }
    void SetAppPath(CPath path) { m_appPath = path; }
    CPath* GetAppPath() { return &m_appPath; }
    void SetInstallRoot(CPath path) { m_installRoot = path; }
    CPath* GetInstallRoot() { return &m_installRoot; }
    void SetRegister(int n) { m_bRegister = n; }
    int GetRegister() const { return m_bRegister; }
    void SetDesktopMode(int n) { m_bDesktopMode = n; }
    int GetDesktopMode() const { return m_bDesktopMode; }
    CString GetOwnKey() const { return m_strOwnKey; }
    CString GetCommonKey() const { return m_strCommonKey; }

    void Copy(CAppData* pOther);
    CAppData* Clone();

    // 1 when the name can be an own-key leaf (registry) or a section name (file).
    BOOL CanSaveRegistry() const;
    BOOL CanSaveFile() const;

    BOOL LoadRegistry(CString strCommonKey, CString strOwnBase, CString strName);
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase);
    BOOL LoadFile(CString strFile);
    BOOL SaveFile(CString strFile);

protected:
    int m_bDesktopMode = 0;
    CString m_strOwnKey;
    CString m_strCommonKey;
    CString m_strName;
    CPath m_appPath;
    CPath m_installRoot;
    int m_bRegister = 1;
};

// Reads the version strings of one program or library file, once, on the
// first getter that needs them. Each reader keeps its own values.
class AFX_EXT_CLASS CVersionInfo {
public:
    explicit CVersionInfo(CString strFile = CString());
    virtual BOOL GetProductVersion(CString& strOut);
    virtual BOOL GetProductName(CString& strOut);
    virtual BOOL GetOriginalFilename(CString& strOut);
    virtual BOOL GetLegalCopyright(CString& strOut);
    virtual BOOL GetInternalName(CString& strOut);
    virtual BOOL GetCompanyName(CString& strOut);
    virtual BOOL GetFileDescription(CString& strOut);
    virtual BOOL GetFileVersion(CString& strOut);
    virtual ~CVersionInfo();
    virtual BOOL EnsureLoaded();

    // The file the reader was given, empty when it has none.
    CString GetFile() const { return m_strFile; }

    // The value order of the table.
    enum { COMPANY_NAME, FILE_DESCRIPTION, FILE_VERSION, INTERNAL_NAME, LEGAL_COPYRIGHT,
           ORIGINAL_FILENAME, PRODUCT_NAME, PRODUCT_VERSION, VALUE_COUNT };

protected:
    BOOL Load();
    BOOL Get(int nIndex, CString& strOut);

    int m_bLoaded = 0;
    CString m_strFile;
    CString m_values[VALUE_COUNT];
};

// The product version of this library's own file.
AFX_EXT_CLASS CString HelpdeskOwnProductVersion();
