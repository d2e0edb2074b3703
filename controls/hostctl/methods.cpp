// The control's methods: configuration files, the connection, printing,
// snapshots, capture and the engine's dialogs.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "hostctl.h"

namespace {

// Whether a file could be made at `path`; a file made only to find out is
// removed again, one that was there already stays as it was.
bool Creatable(LPCSTR path) {
    // Null and empty names are refused before the file system is asked.
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // OPEN_EXISTING neither creates nor truncates, so an existing file keeps its contents. Sharing
    // read and write lets the test succeed while another program has the file open on compatible
    // terms.
    HANDLE existing = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        ::CloseHandle(existing);
        return true;
    }
    // CREATE_NEW fails if the name exists, so the delete below can only hit a file made here. An
    // existing read-only file fails both opens: the result is false and the file stays.
    HANDLE made = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(made);
    ::DeleteFileA(path);
    return true;
}

// Unlike Creatable this never makes a file, so a missing one gives false. Snapshot uses it for
// appending, where there must be something to append to.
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
// script cannot reach files outside the installation folder. A colon
// anywhere is refused too: the platform reads one as naming a drive.
CString CTN32AtxCtrl::ResolveConfigName(LPCSTR name, BOOL* ok) {
    *ok = FALSE;
    // Null is treated like an empty name, which stands for the current configuration file.
    CString text = name != nullptr ? name : "";
    char drive[_MAX_DRIVE] = {};
    char dir[_MAX_DIR] = {};
    // "work.cfg" leaves drive and dir empty and passes; "sub\work.cfg" yields the folder "sub\"
    // and raises 1001.
    _splitpath(text, drive, dir, nullptr, nullptr);
    if (drive[0] != '\0' || dir[0] != '\0' || text.Find(':') >= 0) {
        Raise(kErrBadParameter);
        return CString();
    }
    *ok = TRUE;
    // The recorded file name is returned as it stands, without the installation path in front.
    // With no data block the result is an empty string, and ok is still TRUE.
    if (text.IsEmpty()) {
        return m_data != nullptr ? ReadRecordText(m_data->record.configFile, sizeof m_data->record.configFile)
                                 : CString();
    }
    // Plain concatenation, so m_installPath has to end with a separator.
    return m_installPath + text;
}

// Leaves m_state alone. The pointer and the type are cleared before the engine is told, so nothing
// called from there finds the deleted object.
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
    // Must come before ResolveConfigName, which reads the current file name from m_data when path
    // is empty.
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
    // The record lies inside the data block, so the pointer has to follow the block just loaded.
    m_connection = &m_data->connection;
    if (!m_profiles.Refresh() || !m_pref.Refresh()) {
        return;
    }
    // The old connection object was built from the previous configuration. The type is 0 again,
    // and a script must call InitConnection before it can connect.
    DropConnection();
}

void CTN32AtxCtrl::CFGFileSave() {
    if (!NeedEngine()) {
        return;
    }
    // The flag is 0 while the engine saves and 1 afterwards, so both writes must stay on their
    // side of the call.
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
    // An empty path resolves to the file of the loaded configuration, so the engine is then given
    // that same name.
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
    // States 1, 2 and 3 are refused, because the connection object replaced below would still be
    // in use.
    if (m_state != 0 && m_state != 4 && m_state != 5) {
        return Raise(kErrNotDisconnected);
    }
    if (!NeedEngine()) {
        return;
    }
    // 0 asks for no connection and must be handled before the range check, which would refuse it.
    if (connType == 0) {
        return DropConnection();
    }
    if (connType < 1 || connType > 6) {
        return Raise(kErrBadParameter);
    }
    // Made before the old one is deleted, so when memory runs out the previous connection and its
    // type stay in place.
    CTN32Connection* made = MakeConnection(this, connType);
    if (made == nullptr) {
        return Raise(kErrOutOfMemory);
    }
    delete m_current;
    m_current = made;
    m_connType = connType;
    if (m_data != nullptr) {
        // Load fills the new object from the data block; Store in Connect takes the opposite way.
        m_current->Load(*m_data);
        m_connection->connectionType = m_current->EngineCode();
        // A connection chosen by type carries no profile. InitConnectionFromProfile sets these
        // marks again after this method returns.
        m_connection->profileBased = 0;
        m_connection->profileName[0] = '\0';
        m_data->connectionByHand = 1;
    }
    // Connect accepts only state 0, so this is what allows another try: a failed Connect leaves 4,
    // InitConnection makes it 0, and Connect can run again.
    m_state = 0;
    if (!m_display->ApplyConnection()) {
        // No connection is left rather than a type no object stands for.
        DropConnection();
        return Raise(kErrCantChangeConnection);
    }
}

void CTN32AtxCtrl::InitConnectionFromProfile(LPCSTR profileName) {
    if (m_state != 0 && m_state != 4 && m_state != 5) {
        return Raise(kErrNotDisconnected);
    }
    const CHostCtlProfile* profile = m_profiles.Find(profileName);
    if (profile == nullptr) {
        return Raise(kErrBadParameter);
    }
    // LoadProfile works on the record inside the data block and must run before InitConnection,
    // whose Load builds the connection object from that block.
    if (m_display == nullptr || m_data == nullptr || m_data->configurationLoaded == 0 ||
        !m_display->LoadProfile(profileName, m_connection)) {
        return Raise(kErrInternal);
    }
    InitConnection(profile->ConnType());
    // InitConnection has just marked the connection as made by hand and cleared the profile name,
    // so the profile marks can only be set now. If the engine refused the connection, there is no
    // object and they stay cleared.
    if (m_current != nullptr) {
        m_data->connectionByHand = 0;
        m_connection->profileBased = 1;
        m_display->SetProfileBased(TRUE);
        WriteRecordText(m_connection->profileName, sizeof m_connection->profileName, profileName);
    }
}

void CTN32AtxCtrl::Connect() {
    // Stricter than InitConnection: after a failed or lost connection (4 or 5) InitConnection has
    // to come first.
    if (m_state != 0) {
        return Raise(kErrNotDisconnected);
    }
    if (!NeedEngine()) {
        return;
    }
    if (m_current == nullptr) {
        return Raise(kErrNoConnection);
    }
    if (m_data != nullptr) {
        // Settings changed on the connection object reach the engine's data block only through
        // Store, so it must precede ConnectHost.
        m_current->Store(*m_data);
    }
    // 2 means the attempt has begun, not that the host is connected; 4 means it failed at once.
    const LONG state = m_display->ConnectHost() ? 2 : 4;
    // The engine may have told of the connecting state already, from inside
    // ConnectHost: a state is told once.
    if (state != m_state) {
        SetState(state);
    }
}

void CTN32AtxCtrl::Disconnect(BOOL freeResources) {
    // Returns without an error in other states, so a second call while disconnecting does nothing.
    if (m_state != 3) {
        return;
    }
    if (!NeedEngine()) {
        return;
    }
    // Told before the engine is asked: the engine tells of its own states
    // (disconnecting, disconnected) from inside DisconnectHost.
    SetState(1);
    m_display->DisconnectHost(freeResources);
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
    // The dialog works in the engine, so the object's settings are stored first for it to find
    // them.
    if (m_data != nullptr) {
        m_current->Store(*m_data);
    }
    m_display->ConnectionDialog();
}

void CTN32AtxCtrl::Print() {
    // NeedEngine raises its own error, and the short circuit then keeps kErrPrint from replacing
    // it.
    if (NeedEngine() && !m_display->PrintScreen()) {
        Raise(kErrPrint);
    }
}
void CTN32AtxCtrl::PrintDlg() {
    // The dialog methods raise no error of their own; only a missing engine is reported.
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
    // With append a missing file gives 1001. Without it the name only has to be creatable, and a
    // file made for the test is gone again before the engine writes.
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
    // Separates the causes: an unusable name gives 1001, a capture the engine cannot start gives
    // 1020.
    if (!Creatable(fileName)) {
        return Raise(kErrBadParameter);
    }
    if (!m_display->StartFileCapture(fileName)) {
        return Raise(kErrFileCapture);
    }
}

// term3270 is started by its full path beside this module, never looked up
// along PATH, and the configuration's path is quoted: a temporary folder
// may hold blanks.
void CTN32AtxCtrl::LaunchEXE() {
    if (m_state != 0) {
        return Raise(kErrNotDisconnected);
    }
    if (m_current == nullptr) {
        return Raise(kErrNoConnection);
    }
    if (!NeedEngine()) {
        return;
    }
    // RECT wants corners, not sizes: the defaults 0, 0, 200 and 100 give right 200 and bottom 100.
    RECT rect{m_popupX, m_popupY, m_popupX + m_popupWidth, m_popupY + m_popupHeight};
    if (m_data != nullptr) {
        // Must come before the temporary configuration is written, or the new process would miss
        // settings held only in the connection object.
        m_current->Store(*m_data);
    }
    char config[256] = {};
    if (!m_display->WriteTemporaryConfiguration(&rect, config)) {
        return Raise(kErrInternal);
    }
    config[sizeof config - 1] = '\0';
    char module[MAX_PATH] = {};
    // The handle is this module's own, since a null handle would name the hosting program. A
    // result as long as the buffer means a cut-off path and is refused.
    DWORD n = ::GetModuleFileNameA(AfxGetStaticModuleHandle(), module, sizeof module);
    if (n == 0 || n >= sizeof module) {
        return Raise(kErrInternal);
    }
    CString program(module);
    int slash = program.ReverseFind('\\');
    int other = program.ReverseFind('/');
    // The later separator of either kind ends the folder. In "C:\app\ctl.ocx" it is at 6, so
    // Left(7) keeps "C:\app\".
    program = program.Left((slash > other ? slash : other) + 1) + "term3270.exe";
    CString line = "\"" + program + "\" -xOCX32 -f \"" + config + "\"";
    // CreateProcessA takes a non-const command line, so it gets a writable copy; the added 1
    // carries the terminator.
    std::vector<char> commandLine(line.GetString(), line.GetString() + line.GetLength() + 1);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // On success both handles are closed at once. That does not end the program, which runs on
    // independently of the control.
    if (::CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                         &started)) {
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    }
}
