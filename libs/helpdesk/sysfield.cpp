// System-information fields: facts about this machine for the report. They
// are what the machine really is (the user, kernel, processor, network,
// memory, boot mode and devices), not the Windows the floor impersonates.
#include <helpdesk/fields.h>

#include <platform/hostinfo.h>
#include <platform/memstatusex.h>
#include <platform/win32.h>

#include <vector>

namespace {

// Upper limit in milliseconds for the host lookups behind the host name and address fields.
constexpr int kLookupMs = 5000;

// The order here is the order of the lines in the report. StringTable also tries these names to
// find out whether a table exists.
constexpr const char* kVersionNames[] = {"ProductName",     "ProductVersion", "OriginalFilename", "FileDescription",
                                         "FileVersion",     "CompanyName",    "LegalCopyright",   "LegalTrademarks",
                                         "InternalName",    "PrivateBuild",   "SpecialBuild",     "Comments"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

CString Bytes(DWORDLONG n) {
    CString s;
    s.Format("%llu bytes", static_cast<unsigned long long>(n));
    return s;
}

// "%A, %b %d %y %H:%M\n" in the C locale, of a file time in local time.
CString FileDate(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME st{};
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st)) return CString();
    CString s;
    // Months count from 1, so January gives (1 + 11) % 12 = 0 and December 23 % 12 = 11. The
    // remainders also keep both table indexes in range.
    s.Format("%s, %s %02u %02u %02u:%02u\n", kDays[st.wDayOfWeek % 7], kMonths[(st.wMonth + 11) % 12],
             static_cast<unsigned>(st.wDay), static_cast<unsigned>(st.wYear % 100), static_cast<unsigned>(st.wHour),
             static_cast<unsigned>(st.wMinute));
    return s;
}

// Puts the newline before a line rather than after it, so the finished text has none at its end.
void AddLine(CString& text, const char* name, const CString& value) {
    if (!text.IsEmpty()) text += "\n";
    text += name;
    text += " = ";
    text += value;
}

// The string-table name that holds the names: the user's language in
// Unicode, else the file's first translation.
CString StringTable(const std::vector<BYTE>& block) {
    CString table;
    // For language 0x0409 this makes "040904B0", where 04B0 is code page 1200, Unicode. One name
    // found under it is enough to accept the table.
    table.Format("%04X04B0", static_cast<unsigned>(::GetUserDefaultLangID()));
    for (const char* name : kVersionNames) {
        LPVOID p = nullptr;
        UINT len = 0;
        if (::VerQueryValueA(block.data(), "\\StringFileInfo\\" + table + "\\" + name, &p, &len) && p != nullptr)
            return table;
    }
    LPVOID p = nullptr;
    UINT len = 0;
    // A translation entry is two 16-bit words, language and then code page, so fewer than 4 bytes
    // cannot be used. Without one, the table name built from the user's language is returned, and
    // lookups under it simply find nothing.
    if (::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len) && p != nullptr && len >= 4) {
        const WORD* pair = static_cast<const WORD*>(p);
        table.Format("%04X%04X", static_cast<unsigned>(pair[0]), static_cast<unsigned>(pair[1]));
    }
    return table;
}

// Returns an empty text on failure; both callers test for that before starting a lookup.
CString HostName() {
    char name[1024] = {};
    if (::gethostname(name, sizeof name) != 0) return CString();
    return name;
}

}  // namespace

// Gives dates and size first, then product details from the version block or, when none can be
// read, from the package that owns the file. A file whose attributes cannot be read gives an empty
// text.
CString CFieldSystem::GetFileInformation(CString strFile) {
    CString text;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (strFile.IsEmpty() || !::GetFileAttributesExA(strFile, GetFileExInfoStandard, &data)) return text;
    // The size comes in two 32-bit halves; the high one is widened before the shift so its bits
    // are kept. High 1 and low 0 make 4294967296.
    const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    CString sizeText;
    sizeText.Format("Size in bytes = %llu", size);
    text = "Creation date = " + FileDate(data.ftCreationTime) + "Modification date = " + FileDate(data.ftLastWriteTime) +
           sizeText;
    DWORD handle = 0;
    const DWORD blockSize = ::GetFileVersionInfoSizeA(strFile, &handle);
    std::vector<BYTE> block(blockSize);
    if (blockSize > 0 && ::GetFileVersionInfoA(strFile, handle, blockSize, block.data())) {
        const CString table = StringTable(block);
        // Names missing from the block are left out, so the report holds no empty lines for them.
        for (const char* name : kVersionNames) {
            LPVOID p = nullptr;
            UINT len = 0;
            if (::VerQueryValueA(block.data(), "\\StringFileInfo\\" + table + "\\" + name, &p, &len) && p != nullptr)
                AddLine(text, name, CString(static_cast<LPCSTR>(p)));
        }
        // A readable version block ends the search even if it held none of the names; the package
        // is not consulted then.
        return text;
    }
    // A program of the machine's own has no version block; its package
    // says what it is.
    platform::hostinfo::Package package;
    // The package lookup works on host paths, so the Windows path is translated first.
    if (platform::hostinfo::PackageOf(platform::hostinfo::HostPathOf(static_cast<LPCSTR>(strFile)), package)) {
        AddLine(text, "ProductName", package.name.c_str());
        AddLine(text, "ProductVersion", package.version.c_str());
        if (!package.summary.empty()) AddLine(text, "FileDescription", package.summary.c_str());
    }
    return text;
}

// Picks one fact by m_nInfoType and stores it as the field's value. SetValue runs in every case,
// so an unknown type or a failed query replaces the old value with an empty text. strFile matters
// only for type 15.
void CFieldSystem::FindValueAndSet(CString strFile) {
    namespace hi = platform::hostinfo;
    CString value;
    switch (m_nInfoType) {
    case 1: {
        char name[1024] = {};
        DWORD size = sizeof name;
        if (::GetUserNameA(name, &size)) value = name;
        break;
    }
    case 2:
    case 3: {
        char folder[MAX_PATH] = {};
        const UINT n = m_nInfoType == 2 ? ::GetWindowsDirectoryA(folder, MAX_PATH) : ::GetSystemDirectoryA(folder, MAX_PATH);
        // When the buffer is too small these calls return the size they need, so a result of
        // MAX_PATH or more means the folder was not filled in.
        if (n > 0 && n < MAX_PATH) value = folder;
        break;
    }
    case 4: value = hi::SystemText().c_str(); break;
    case 5: value = hi::ProcessorName().c_str(); break;
    case 6: {
        // The machine's own name comes first and aliases follow after commas. If the lookup fails
        // or times out, the plain name is still reported.
        value = HostName();
        hi::HostEntry entry;
        if (!value.IsEmpty() && hi::LookUpHost(static_cast<LPCSTR>(value), kLookupMs, entry)) {
            for (const std::string& alias : entry.aliases) value += CString(", ") + alias.c_str();
        }
        break;
    }
    case 7: {
        // The name serves only as the lookup key here, so a failed lookup leaves the value empty,
        // unlike type 6.
        const CString name = HostName();
        hi::HostEntry entry;
        if (!name.IsEmpty() && hi::LookUpHost(static_cast<LPCSTR>(name), kLookupMs, entry)) {
            for (const std::string& address : entry.addresses) {
                if (!value.IsEmpty()) value += ", ";
                value += address.c_str();
            }
        }
        break;
    }
    case 8: value = hi::FailSafeBoot() ? "Fail-safe boot" : "Normal boot"; break;
    case 9: value = hi::MousePresent() ? "Mouse installed" : "No mouse installed"; break;
    case 10: value = hi::NetworkPresent() ? "Network is present" : "Network is not present"; break;
    case 11:
    case 12:
    case 13: {
        MEMORYSTATUSEX status{};
        // The call checks this length and fails if it is not set beforehand.
        status.dwLength = sizeof status;
        if (::GlobalMemoryStatusEx(&status)) {
            // Type 11 reports total physical memory, 12 the free physical memory and 13 the free
            // virtual address space.
            value = Bytes(m_nInfoType == 11   ? status.ullTotalPhys
                          : m_nInfoType == 12 ? status.ullAvailPhys
                                              : status.ullAvailVirtual);
        }
        break;
    }
    case 14: {
        // The whole search path, however long.
        const DWORD needed = ::GetEnvironmentVariableA("PATH", nullptr, 0);
        // The size query counts the terminator, while the second call returns the length without
        // it. If PATH grew in between and no longer fits, that call returns a larger required
        // size, and the check leaves the value empty instead of using the buffer.
        if (needed > 0) {
            std::vector<char> buffer(needed + 1, '\0');
            const DWORD got = ::GetEnvironmentVariableA("PATH", buffer.data(), needed + 1);
            if (got > 0 && got <= needed) value = buffer.data();
        }
        break;
    }
    case 15: value = GetFileInformation(strFile); break;
    default: break;
    }
    SetValue(value);
}
