// The control's methods: configuration files, the connection, printing,
// snapshots, capture and the engine's dialogs.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "hostctl.h"

namespace {

// Whether a file could be made at `path`; a file made only to find out is
// removed again, one that was there already stays as it was.
bool Creatable(LPCSTR path) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    HANDLE existing = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        ::CloseHandle(existing);
        return true;
    }
    HANDLE made = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(made);
    ::DeleteFileA(path);
    return true;
}

bool ExistingWritable(LPCSTR path) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    HANDLE h = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(h);
    return true;
}

}  // namespace

// Only bare names are taken: a drive or folder part is refused, so a
// script cannot reach files outside the installation folder.
CString CTN32AtxCtrl::ResolveConfigName(LPCSTR name, BOOL* ok) {
    *ok = FALSE;
    CString text = name != nullptr ? name : "";
    if (text.Find(':') >= 0 || text.Find('\\') >= 0 || text.Find('/') >= 0) {
        Raise(kErrBadParameter);
        return CString();
    }
    *ok = TRUE;
    if (text.IsEmpty()) {
        return CString(m_data != nullptr ? m_data->record.configFile : "");
    }
    return m_installPath + text;
}

uint16_t CTN32Connection::EngineCode() const {
    switch (m_type) {
    case 1: return hosteng::kConnTN3270;
    case 2: return hosteng::kConnNW4SAA;
    case 3:
    case 4: return hosteng::kConnCoax;
    case 5: return hosteng::kConn8022;
    case 6: return hosteng::kConnNTServer;
    default: return 0xFFFF;
    }
}

void CTN32AtxCtrl::DropConnection() {
    delete m_current;
    m_current = nullptr;
    m_connType = 0;
    if (m_display != nullptr) {
        m_display->ResetConnection();
    }
}

void CTN32AtxCtrl::CFGFileLoad(LPCSTR path) {
    if (!NeedEngine()) {
        return;
    }
    auto* data = static_cast<hosteng::DataBlock3270*>(m_display->GetSessionData());
    if (data == nullptr || data->configurationLoaded == 0) {
        return Raise(kErrInternal);
    }
    m_data = data;
    BOOL ok = FALSE;
    CString file = ResolveConfigName(path, &ok);
    if (!ok) {
        return;
    }
    auto* loaded = static_cast<hosteng::DataBlock3270*>(m_display->LoadConfiguration(file));
    if (loaded != nullptr) {
        m_data = loaded;
    }
    if (loaded == nullptr || loaded->configurationLoaded == 0) {
        return Raise(kErrBadConfig);
    }
    m_connection = &m_data->connection;
    DropConnection();
}

void CTN32AtxCtrl::CFGFileSave() {
    if (!NeedEngine()) {
        return;
    }
    if (m_data != nullptr) {
        m_data->record.saveFlag = 0;
    }
    m_display->SaveConfiguration();
    if (m_data != nullptr) {
        m_data->record.saveFlag = 1;
    }
}

void CTN32AtxCtrl::CFGFileSaveAs(LPCSTR path) {
    if (!NeedEngine()) {
        return;
    }
    BOOL ok = FALSE;
    CString file = ResolveConfigName(path, &ok);
    if (!ok) {
        return;
    }
    if (!m_display->SaveConfigurationAs(file)) {
        return Raise(kErrBadConfig);
    }
}

LPDISPATCH CTN32AtxCtrl::GetCurrentConnection() {
    if (m_current == nullptr) {
        Raise(kErrNoConnection);
        return nullptr;
    }
    return m_current->GetIDispatch(TRUE);
}

// Re-initialisable: disconnected, or after a failed or lost connection.
void CTN32AtxCtrl::InitConnection(LONG connType) {
    if (m_state != 0 && m_state != 4 && m_state != 5) {
        return Raise(kErrNotDisconnected);
    }
    if (!NeedEngine()) {
        return;
    }
    if (connType == 0) {
        return DropConnection();
    }
    if (connType < 1 || connType > 6) {
        return Raise(kErrBadParameter);
    }
    auto* made = new (std::nothrow) CTN32Connection(connType);
    if (made == nullptr) {
        return Raise(kErrOutOfMemory);
    }
    delete m_current;
    m_current = made;
    m_connType = connType;
    if (m_connection != nullptr) {
        m_current->LoadFromRecord(*m_connection);
        m_connection->connectionType = m_current->EngineCode();
        m_connection->profileBased = 0;
        m_connection->profileName[0] = '\0';
    }
    if (m_data != nullptr) {
        m_data->connectionByHand = 1;
    }
    m_state = 0;
    if (!m_display->ApplyConnection()) {
        // No connection is left rather than a type no object stands for.
        DropConnection();
        return Raise(kErrCantChangeConnection);
    }
}

void CTN32AtxCtrl::Connect() {
    if (m_state != 0) {
        return Raise(kErrNotDisconnected);
    }
    if (!NeedEngine()) {
        return;
    }
    if (m_current == nullptr) {
        return Raise(kErrNoConnection);
    }
    if (m_connection != nullptr) {
        m_current->StoreToRecord(*m_connection);
    }
    SetState(m_display->ConnectHost() ? 2 : 4);
}

void CTN32AtxCtrl::Disconnect(BOOL freeResources) {
    if (m_state != 3) {
        return;
    }
    if (!NeedEngine()) {
        return;
    }
    m_display->DisconnectHost(freeResources);
    SetState(1);
}

void CTN32AtxCtrl::DoConnectionDlg() {
    if (m_state != 0) {
        return;
    }
    if (!NeedEngine()) {
        return;
    }
    if (m_current == nullptr) {
        return Raise(kErrNoConnection);
    }
    if (m_connection != nullptr) {
        m_current->StoreToRecord(*m_connection);
    }
    m_display->ConnectionDialog();
}

void CTN32AtxCtrl::Print() {
    if (NeedEngine() && !m_display->PrintScreen()) {
        Raise(kErrPrint);
    }
}
void CTN32AtxCtrl::PrintDlg() {
    if (NeedEngine()) {
        m_display->PrintDialog();
    }
}
void CTN32AtxCtrl::PrintSetupDlg() {
    if (NeedEngine()) {
        m_display->PrintSetupDialog();
    }
}
void CTN32AtxCtrl::SnapshotDlg() {
    if (NeedEngine()) {
        m_display->SnapshotDialog();
    }
}
void CTN32AtxCtrl::HelpContents() {
    if (NeedEngine()) {
        m_display->ShowHelpContents();
    }
}
void CTN32AtxCtrl::AboutDlg() {
    if (NeedEngine()) {
        m_display->AboutDialog();
    }
}
void CTN32AtxCtrl::LaunchKbdMapper() {
    if (NeedEngine()) {
        m_display->RunKeyboardMapper();
    }
}
void CTN32AtxCtrl::CaptureToPrinter() {
    if (NeedEngine() && !m_display->StartPrinterCapture()) {
        Raise(kErrPrinterCapture);
    }
}
void CTN32AtxCtrl::CaptureToPrinterDlg() {
    if (NeedEngine()) {
        m_display->CaptureToPrinterDialog();
    }
}
void CTN32AtxCtrl::CaptureToFileDlg() {
    if (NeedEngine()) {
        m_display->CaptureToFileDialog();
    }
}
void CTN32AtxCtrl::DiagnosticLogDlg() {
    if (NeedEngine()) {
        m_display->DiagnosticLogDialog();
    }
}

void CTN32AtxCtrl::Snapshot(LPCSTR fileName, BOOL append) {
    if (!NeedEngine()) {
        return;
    }
    if (append ? !ExistingWritable(fileName) : !Creatable(fileName)) {
        return Raise(kErrBadParameter);
    }
    if (!m_display->TakeSnapshot(fileName, append)) {
        return Raise(kErrSnapshot);
    }
}

void CTN32AtxCtrl::CaptureToFile(LPCSTR fileName) {
    if (!NeedEngine()) {
        return;
    }
    if (!Creatable(fileName)) {
        return Raise(kErrBadParameter);
    }
    if (!m_display->StartFileCapture(fileName)) {
        return Raise(kErrFileCapture);
    }
}
