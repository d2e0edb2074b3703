// The data with which a finished report reaches the support organisation:
// mail gateway, address and subject, and the support servers.
#pragma once

#include <framework/afx.h>
#include <framework/collections.h>
#include <helpdesk/errlist.h>

// Holds the mail settings as plain strings and the support servers as a list of object pointers. A
// definition is loaded from the registry or an ini file, can be changed and validated in memory,
// and is saved to either store. Callers walk the servers by list position or fetch one by name.
// The static savers write a single setting without needing a loaded object.
class CCallNowData;

class AFX_EXT_CLASS CSupportServer : public CObject {
    DECLARE_DYNAMIC(CSupportServer)
public:
    CSupportServer() = default;
    void SetName(CString s) { m_strName = s; }
    CString GetName() const { return m_strName; }
    void SetActive(int n) { m_bActive = n; }
    int GetActive() const { return m_bActive; }

    void Copy(CSupportServer* pOther);
    CSupportServer* Clone();
    void Validate(CErrList& errors, CCallNowData* pOwner);
    static BOOL IsValidHostName(CString strText);

protected:
    CString m_strName;
    // A new server is offered for connection until told otherwise.
    int m_bActive = 1;
};

class AFX_EXT_CLASS CCallNowData : public CObject {
    DECLARE_DYNAMIC(CCallNowData)
public:
    CCallNowData() = default;
    ~CCallNowData() override;

    void SetMailGateway(CString s) { m_strMailGateway = s; }
    CString GetMailGateway() const { return m_strMailGateway; }
    void SetMailToAddress(CString s) { m_strMailTo = s; }
    CString GetMailToAddress() const { return m_strMailTo; }
    void SetMailSubject(CString s) { m_strMailSubject = s; }
    CString GetMailSubject() const { return m_strMailSubject; }
    CString GetOwnKey() const { return m_strOwnKey; }
    CString GetCommonKey() const { return m_strCommonKey; }

    // Looks at the servers alone: with a gateway and an address set but no server, this is still
    // TRUE.
    BOOL IsEmpty() const { return m_servers.IsEmpty(); }
    BOOL AddSupportServer(CSupportServer* pServer, int nPosition);
    BOOL RemoveSupportServer(CString strName);
    CSupportServer* GetSupportServer(CString strName) const;
    POSITION GetSupportServerHeadPosition() const { return m_servers.GetHeadPosition(); }
    CSupportServer* GetSupportServerNext(POSITION& pos) const {
        // The cast is unchecked, so nothing but CSupportServer objects may enter m_servers. As pos
        // moves on before the return, it must not be null on entry.
        return static_cast<CSupportServer*>(m_servers.GetNext(pos));
    }
    void ClearSupportServers();
    BOOL ServerNameExist(CString strName, CSupportServer* pIgnore) const;
    static CString FindCopyName(CString strName);
    // The definition fuzzer passes whether its application list is empty as bNoRegistration, so 1
    // goes with a definition that has no applications.
    void Validate(CErrList& errors, int bNoRegistration);

    // 1 when every server name can be stored (registry key or ini section),
    // so a caller can test before it deletes what is stored.
    BOOL CanSaveRegistry() const;
    BOOL CanSaveFile() const;

    BOOL LoadRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf);
    // The target is given on each call and need not be where the data came from: the definition
    // fuzzer loads leaf "App" and saves it as "Saved".
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf);
    // Takes one complete key, unlike the three savers below, which take a base and a leaf.
    static BOOL SaveRegistryMailGateway(CString strGateway, CString strKey);
    static BOOL SaveRegistryMailAddress(CString strAddress, CString strOwnBase, CString strOwnLeaf);
    static BOOL SaveRegistryMailSubject(CString strSubject, CString strOwnBase, CString strOwnLeaf);
    static BOOL SaveRegistryWebServerList(CString strList, CString strOwnBase, CString strOwnLeaf);
    BOOL LoadFile(CString strFile);
    BOOL SaveFile(CString strFile);

protected:
    CString m_strOwnKey;
    CString m_strCommonKey;
    CString m_strMailTo;
    CString m_strMailGateway;
    CString m_strMailSubject;
    // CObList stores bare pointers and does not delete the objects when entries are removed, so
    // dropping an entry and freeing its server are separate steps. The 10 is the allocation block
    // size, not a maximum.
    CObList m_servers{10};
};
