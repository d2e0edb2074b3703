/*
 * Reads the text values of a Windows version resource, such as the product version or the company
 * name. Constructing an object only settles which file to ask; the getters load the whole set of
 * values on demand and then answer from the copies kept in the object. They share one indexed
 * lookup, so the index constants and the table of value names must stay in the same order. The
 * function at the end uses the class on the help desk library itself.
 */
#include <helpdesk/appdata.h>

#include <platform/win32.h>

#include <algorithm>
#include <vector>

namespace {

// Table order of the values.
constexpr const char* kValueNames[CVersionInfo::VALUE_COUNT] = {
    "CompanyName",    "FileDescription",  "FileVersion", "InternalName",
    "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
};

// The extension a file has as a Windows module: its own (the text after the
// last full stop), or for a suite module without one its Windows-style name's
// (libtvhelpdesk.so is TVHELPDESK.DLL, the program telnet TELNET.EXE).
CString ModuleExtension(const CString& strPath) {
    CString name = strPath;
    // ReverseFind gives -1 for a separator that is absent, so the larger result is the last
    // separator of either kind, or -1 for a bare name.
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (slash >= 0) name = name.Mid(slash + 1);
    CString lower = name;
    lower.MakeLower();
    // The second test accepts a versioned name such as libabc.so.1, whose last full stop would
    // otherwise yield "1".
    if (lower.Left(3) == "lib" && (lower.Right(3) == ".so" || lower.Find(".so.") > 0)) return "DLL";
    const int dot = name.ReverseFind('.');
    if (dot < 0) return name.IsEmpty() ? CString() : CString("EXE");
    return name.Mid(dot + 1);
}

}  // namespace

// An empty name means the running program's own executable. A file whose extension is not in the
// list leaves m_strFile empty, and that makes Load, and so the getters, return FALSE.
CVersionInfo::CVersionInfo(CString strFile) {
    if (strFile.IsEmpty()) {
        char buffer[MAX_PATH] = {};
        if (GetModuleFileNameA(nullptr, buffer, MAX_PATH) > 0) m_strFile = buffer;
        return;
    }
    const CString ext = ModuleExtension(strFile);
    for (const char* known : {"EXE", "DLL", "CPL", "OCX"}) {
        if (ext.CompareNoCase(known) == 0) {
            m_strFile = strFile;
            return;
        }
    }
}

CVersionInfo::~CVersionInfo() = default;

BOOL CVersionInfo::EnsureLoaded() { return m_bLoaded ? TRUE : Load(); }

BOOL CVersionInfo::Load() {
    if (m_strFile.IsEmpty()) return FALSE;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(m_strFile, &handle);
    if (size == 0) return FALSE;
    // VerQueryValueA returns pointers into this block, so the values are copied into m_values
    // before it goes.
    std::vector<BYTE> block(size);
    BOOL bFound = FALSE;
    if (GetFileVersionInfoA(m_strFile, handle, size, block.data())) {
        for (int i = 0; i < VALUE_COUNT; ++i) {
            // The numbers become hexadecimal in the query: 1033 and 1200 give
            // \StringFileInfo\040904B0\, 1252 gives 040904E4. The first code page that has the
            // value wins.
            for (int codePage : {1200, 1252}) {
                CString query;
                query.Format("\\StringFileInfo\\%04X%04X\\%s", 1033, codePage, kValueNames[i]);
                LPVOID pValue = nullptr;
                UINT len = 0;
                if (VerQueryValueA(block.data(), query, &pValue, &len) && pValue != nullptr) {
                    m_values[i] = CString(static_cast<LPCSTR>(pValue));
                    bFound = TRUE;
                    break;
                }
            }
        }
    }
    m_bLoaded = 1;
    return bFound;
}

// nIndex must be below VALUE_COUNT; it is not checked here. On FALSE strOut is left as it was, and
// a value the resource lacks comes back as an empty string with TRUE.
BOOL CVersionInfo::Get(int nIndex, CString& strOut) {
    if (!EnsureLoaded()) return FALSE;
    strOut = m_values[nIndex];
    return TRUE;
}

BOOL CVersionInfo::GetProductVersion(CString& s) { return Get(PRODUCT_VERSION, s); }
BOOL CVersionInfo::GetProductName(CString& s) { return Get(PRODUCT_NAME, s); }
BOOL CVersionInfo::GetOriginalFilename(CString& s) { return Get(ORIGINAL_FILENAME, s); }
BOOL CVersionInfo::GetLegalCopyright(CString& s) { return Get(LEGAL_COPYRIGHT, s); }
BOOL CVersionInfo::GetInternalName(CString& s) { return Get(INTERNAL_NAME, s); }
BOOL CVersionInfo::GetCompanyName(CString& s) { return Get(COMPANY_NAME, s); }
BOOL CVersionInfo::GetFileDescription(CString& s) { return Get(FILE_DESCRIPTION, s); }
BOOL CVersionInfo::GetFileVersion(CString& s) { return Get(FILE_VERSION, s); }

CString HelpdeskOwnProductVersion() {
    char path[MAX_PATH] = {};
    HMODULE self = GetModuleHandleA("TVHELPDESK.DLL");
    // An empty result means that the library is not loaded under this name, or that its version
    // could not be read.
    if (self == nullptr || GetModuleFileNameA(self, path, MAX_PATH) == 0) return CString();
    CVersionInfo info(path);
    CString version;
    info.GetProductVersion(version);
    return version;
}
