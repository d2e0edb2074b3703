// The foundation classes' demonstration program: an application with a
// trait manager, a frame with the tool bar and status bar made for it, the
// configuration commands, the log window, and settings kept as traits (the
// display font, a colour set, the frame's placement and a stream of recent
// hosts).
#pragma once

#include <foundation/traitstream.h>
#include <foundation/tvtraitmanager.h>
#include <foundation/tvwinapp.h>

#include <barctl/tvbarctl.h>

#include "panes.h"

#include <memory>
#include <vector>

// A recent host as a stream element: its class number is its schema.
class CRecentHost : public TraitString {
    DECLARE_SERIAL(CRecentHost)
public:
    CRecentHost() = default;
    explicit CRecentHost(const char* name) : TraitString(name) {}
    ~CRecentHost() override = default;
};

// The recent hosts, newest first, kept through a trait stream.
class CHostList : public Trait {
public:
    static constexpr int kMaxHosts = 8;
    ~CHostList() override { Unlink(); }

    void Reset() override { m_names.clear(); }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override {
        Trait::Create(section, entry, flags);
    }
    void Add(const char* name);
    const std::vector<CString>& Names() const { return m_names; }

private:
    std::vector<CString> m_names;
};

// What the program keeps: made once the manager exists, gone (written)
// before it goes.
struct CDemoSettings {
    TraitLogFont font;
    TraitColors colors;
    TraitWindowPlacement placement;
    CHostList hosts;
    TraitString treeFolder;
};

class CDemoFrame : public CTVFrameWnd {
    DECLARE_DYNCREATE(CDemoFrame)
public:
    void ShowState();
    void RecalcLayout(BOOL bNotify = TRUE) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnSize(UINT nType, int cx, int cy);
    void OnNetConnect();
    void OnNetListen();
    void OnViewHideFiles();
    void OnListSave();
    void OnViewTrade() { CTradeWindow::Open(); }
    void OnListLoad();
    void OnListPrint() { m_files.Print("Files of " + m_files.Folder()); }
    BOOL CreatePanes();
    void OnSetFocus(CWnd* oldWnd);
    DECLARE_MESSAGE_MAP()

    CTVToolBar m_toolBar;
    CTVStatusBar m_statusBar;
    CStatic m_state;
    // The tree of a folder under the settings line, the busy mark at the
    // status bar's right end, and the connections (windows of their own,
    // gone with the frame).
    CFolderTree m_tree;
    CFileList m_files;
    CTVAnimator* m_busy = nullptr;
    CLoggedConnection* m_connection = nullptr;
    CLoggedServer* m_server = nullptr;
};

class CFoundDemoApp : public CTVWinApp {
public:
    CFoundDemoApp() = default;
    BOOL InitInstance() override;
    int ExitInstance() override;
    void CfgUpdateUI() override;

    CDemoSettings& Settings() { return *m_settings; }

protected:
    void OnCfgNew() { CfgNew(); }
    void OnCfgOpen() { CfgOpen(); }
    void OnCfgSave() { CfgSave(); }
    void OnCfgSaveAs() { CfgSaveAs(); }
    void OnQuit();
    void OnViewLog() { LogOpen(); }
    void OnViewLargerFont();
    DECLARE_MESSAGE_MAP()

private:
    void AddHostsFromCommandLine();

    std::unique_ptr<CTVTraitManager> m_manager;
    std::unique_ptr<CDemoSettings> m_settings;
};
