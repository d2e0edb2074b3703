// The spooler's calls: raw jobs (OpenPrinter, StartDocPrinter "RAW",
// WritePrinter ... ClosePrinter), the printers' information (EnumPrinters,
// GetPrinter, GetPrinterDriver, DocumentProperties, GetDefaultPrinter).
// A raw job's bytes go to CUPS untouched, typed application/vnd.cups-raw so
// that no filter of the server reads them.
#include "print/spool.h"

#include "kernel/handles.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace platform::print {

// Printers are opened as kernel handles, each holding a copy of its destination, a starting device
// mode and at most one open document. StartDocPrinterA attaches a spool file to the handle,
// WritePrinter appends to it, and EndDocPrinter sends it to CUPS or copies it to an output file;
// closing the handle does the same for a document left open, while AbortPrinter discards it. The
// information calls look destinations up and pack them in two passes, first summing the bytes
// needed, then writing records and strings into one caller buffer. Failures are reported through
// SetLastError.
constexpr char kDriverName[] = "cups";

namespace {

// The state behind one printer handle. inDoc and an open fd go together: StartDocPrinterA sets
// both and Drop clears both, so the handle can take another document after the first ends.
class PrinterHandle : public kernel::KernelObject {
public:
    ~PrinterHandle() override {
        if (fd >= 0) close(fd);
    }
    bool OnClose() override;
    Destination dest;
    // True for the built-in file printer, which has no CUPS queue; its documents need an output
    // file name.
    bool filePrinter = false;
    DEVMODEA dm{};
    bool inDoc = false;
    // Spool file of the open document, owned here; -1 when there is none, which keeps the
    // destructor from closing it a second time after Drop.
    int fd = -1;
    // An empty output means the job goes to the queue; otherwise the spool file is copied to that
    // path.
    std::string title, output;
    // Set by a failed write and kept until Drop, so later successful writes do not get a document
    // with a hole in it sent.
    bool failed = false;

    DWORD Finish() {
        DWORD result = 0;
        // The size only tells whether there is anything to send. An empty document, or a seek that
        // fails with -1, creates no job.
        off_t size = lseek(fd, 0, SEEK_END);
        if (size > 0 && !failed) {
            // The device mode's count applies only when its field bit is set, and is at least 1: a
            // dmCopies of 0 or -2 gives 1. It reaches only the CUPS branch, as a file is written
            // once.
            int copies = (dm.dmFields & DM_COPIES) ? std::max<int>(1, dm.dmCopies) : 1;
            result = output.empty() ? SubmitSpoolFile(dest.name, title, kRawFormat, fd, copies, nullptr)
                                    : CopySpoolFile(fd, output, nullptr);
        }
        // Must come after the hand-over, because it closes fd and clears the output path that the
        // branch above reads. It runs on failure too, so a failed document cannot be sent again.
        Drop();
        return result;
    }
    void Drop() {
        if (fd >= 0) close(fd);
        fd = -1;
        inDoc = false;
        failed = false;
        output.clear();
    }
};

// Finish leaves inDoc false and fd at -1, so the destructor that follows finds nothing left to
// close.
bool PrinterHandle::OnClose() {
    // A document still open is printed when its printer is closed.
    if (!inDoc) return true;
    DWORD e = Finish();
    if (e) SetLastError(e);
    return e == 0;
}

// Looks a handle up by type and sets ERROR_INVALID_HANDLE when it is not a printer. The returned
// shared pointer keeps the object alive for the rest of the call that holds it.
std::shared_ptr<PrinterHandle> Handle(HANDLE h) {
    auto p = kernel::LookupHandleAs<PrinterHandle>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// Null on either side compares unequal, so callers may pass optional strings unchecked.
bool SameText(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Packs structures with their strings into a caller's buffer: fixed parts
// first, strings (and device modes) from the end.
class Packer {
public:
    // The size must be the exact total computed beforehand, since Put moves end_ downwards without
    // checking it against the records at the front.
    Packer(LPBYTE buffer, DWORD size, size_t fixed, size_t count)
        : base_(buffer), size_(size), fixedEnd_(fixed * count), end_(size) {}
    // Bytes the variable part needs, counted before writing.
    static size_t StringSize(const std::string& s) { return s.size() + 1; }
    LPSTR Put(const std::string& s) {
        // Takes the string's bytes and its terminator off the end: with end_ at 100, "RAW" is
        // written at 96 and end_ stays there for the next item.
        end_ -= s.size() + 1;
        char* at = reinterpret_cast<char*>(base_ + end_);
        std::memcpy(at, s.c_str(), s.size() + 1);
        return at;
    }
    LPDEVMODEA Put(const DEVMODEA& dm) {
        end_ -= sizeof dm;
        // Rounds the offset down to a multiple of 8 to align the structure, so 844 becomes 840.
        // This can waste up to 7 bytes, which VariableSize allows for.
        end_ &= ~static_cast<size_t>(7);
        auto* at = reinterpret_cast<LPDEVMODEA>(base_ + end_);
        std::memcpy(at, &dm, sizeof dm);
        return at;
    }

private:
    LPBYTE base_;
    [[maybe_unused]] DWORD size_;
    [[maybe_unused]] size_t fixedEnd_;
    size_t end_;
};

// Joins name, model and location with commas, keeping the commas for empty parts: a queue "Office"
// with no model or location gives "Office,cups,".
std::string Description(const Destination& d) {
    return d.name + "," + (d.makeModel.empty() ? kDriverName : d.makeModel) + "," + d.location;
}

DWORD Attributes(const Destination& d) {
    return PRINTER_ATTRIBUTE_LOCAL | (d.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
}

// A result of 0 marks an unsupported level, which PackPrinters turns into ERROR_INVALID_LEVEL.
size_t FixedSize(DWORD level) {
    switch (level) {
        case 1: return sizeof(PRINTER_INFO_1A);
        case 2: return sizeof(PRINTER_INFO_2A);
        case 4: return sizeof(PRINTER_INFO_4A);
        case 5: return sizeof(PRINTER_INFO_5A);
        default: return 0;
    }
}

// Must cover every Put that Fill makes for the same level, or the strings would run down into the
// records. A string added to Fill needs its size added here.
size_t VariableSize(const Destination& d, DWORD level) {
    switch (level) {
        case 1: return Packer::StringSize(Description(d)) + Packer::StringSize(d.name) + Packer::StringSize(d.info);
        case 2:
            // The three lone 1s are the terminators of the empty share name, separator file and
            // parameters; the 8 is room for aligning the device mode.
            return Packer::StringSize(d.name) + 1 + Packer::StringSize(d.port) + Packer::StringSize(kDriverName) +
                   Packer::StringSize(d.info) + Packer::StringSize(d.location) + sizeof(DEVMODEA) + 8 + 1 +
                   Packer::StringSize("winprint") + Packer::StringSize("RAW") + 1;
        case 4: return Packer::StringSize(d.name);
        case 5: return Packer::StringSize(d.name) + Packer::StringSize(d.port);
        default: return 0;
    }
}

// Writes one record at its fixed place and lets the packer put its strings elsewhere in the same
// buffer, so the record's pointers are valid only as long as the caller keeps that buffer.
void Fill(const Destination& d, DWORD level, LPBYTE fixed, Packer& pack) {
    switch (level) {
        case 1: {
            auto* p = reinterpret_cast<PRINTER_INFO_1A*>(fixed);
            p->Flags = PRINTER_ENUM_ICON8;
            p->pDescription = pack.Put(Description(d));
            p->pName = pack.Put(d.name);
            p->pComment = pack.Put(d.info);
            break;
        }
        case 2: {
            auto* p = reinterpret_cast<PRINTER_INFO_2A*>(fixed);
            *p = PRINTER_INFO_2A{};
            p->pDevMode = pack.Put(DefaultDevMode(d.name));
            p->pPrinterName = pack.Put(d.name);
            p->pShareName = pack.Put("");
            p->pPortName = pack.Put(d.port);
            p->pDriverName = pack.Put(kDriverName);
            p->pComment = pack.Put(d.info);
            p->pLocation = pack.Put(d.location);
            p->pSepFile = pack.Put("");
            p->pPrintProcessor = pack.Put("winprint");
            p->pDatatype = pack.Put("RAW");
            p->pParameters = pack.Put("");
            p->Attributes = Attributes(d);
            p->Priority = 1;
            p->DefaultPriority = 1;
            break;
        }
        case 4: {
            auto* p = reinterpret_cast<PRINTER_INFO_4A*>(fixed);
            p->pPrinterName = pack.Put(d.name);
            p->pServerName = nullptr;
            p->Attributes = Attributes(d);
            break;
        }
        case 5: {
            auto* p = reinterpret_cast<PRINTER_INFO_5A*>(fixed);
            p->pPrinterName = pack.Put(d.name);
            p->pPortName = pack.Put(d.port);
            p->Attributes = Attributes(d);
            // Fixed timeouts in milliseconds, 15 and 45 seconds, not read from the queue.
            p->DeviceNotSelectedTimeout = 15000;
            p->TransmissionRetryTimeout = 45000;
            break;
        }
        default: break;
    }
}

// Writes the records of `list` at `level`; the Windows rules for sizes.
BOOL PackPrinters(const std::vector<Destination>& list, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned) {
    // Cleared before any check, so a caller that ignores the failure sees no records.
    if (returned) *returned = 0;
    size_t fixed = FixedSize(level);
    if (!fixed) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    size_t total = fixed * list.size();
    for (const Destination& d : list) total += VariableSize(d, level);
    // Stored before the size test, so a first call with no buffer learns how much to allocate. An
    // empty list needs 0 bytes, yet still fails if the buffer is null.
    if (needed) *needed = static_cast<DWORD>(total);
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(buffer, 0, total);
    // Packs against the computed total, not the caller's size, so in an oversized buffer the
    // strings end at total and the bytes after it stay untouched.
    Packer pack(buffer, static_cast<DWORD>(total), fixed, list.size());
    for (size_t i = 0; i < list.size(); ++i) Fill(list[i], level, buffer + i * fixed, pack);
    if (returned) *returned = static_cast<DWORD>(list.size());
    return TRUE;
}

}  // namespace

}  // namespace platform::print

using namespace platform::print;
namespace kernel = platform::kernel;

BOOL OpenPrinterA(LPSTR name, LPHANDLE out, LPPRINTER_DEFAULTSA defaults) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = nullptr;
    auto p = std::make_shared<PrinterHandle>();
    // CUPS is asked first, so a real queue with the file printer's name wins. A null name matches
    // neither and fails.
    if (!name || !FindDestination(name, p->dest)) {
        if (!SameText(name, TV_FILE_PRINTER_NAME)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        p->filePrinter = true;
        p->dest.name = TV_FILE_PRINTER_NAME;
        p->dest.port = TV_FILE_PRINTER_PORT;
    }
    p->dm = DefaultDevMode(p->filePrinter ? std::string() : p->dest.name);
    // Only the copy count is taken from the caller's defaults, raised to at least 1.
    if (defaults && defaults->pDevMode && (defaults->pDevMode->dmFields & DM_COPIES))
        p->dm.dmCopies = std::max<short>(1, defaults->pDevMode->dmCopies);
    HANDLE h = kernel::InsertHandle(p);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *out = h;
    return TRUE;
}

BOOL ClosePrinter(HANDLE h) {
    // Checks the type first, so that a handle to some other kernel object is refused instead of
    // being closed.
    if (!Handle(h)) return FALSE;
    return CloseHandle(h);
}

DWORD StartDocPrinterA(HANDLE h, DWORD level, LPBYTE info) {
    auto p = Handle(h);
    if (!p) return 0;
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    // One document at a time: a second start would overwrite fd and lose the first spool file.
    if (!info || p->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* di = reinterpret_cast<const DOC_INFO_1A*>(info);
    // Only raw data: a queue that makes its own documents takes none.
    if ((di->pDatatype && !SameText(di->pDatatype, "RAW")) || p->dest.convertsDocuments) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    std::string output = di->pOutputFile && *di->pOutputFile ? di->pOutputFile : "";
    // Without a path, Finish would submit the job to a CUPS queue that does not exist.
    if (p->filePrinter && output.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int fd = OpenSpoolFile();
    if (fd < 0) {
        SetLastError(ERROR_DISK_FULL);
        return 0;
    }
    p->fd = fd;
    p->inDoc = true;
    p->title = di->pDocName ? di->pDocName : "";
    p->output = output;
    // Numbers are counted in this process from 1, leaving 0 to mean failure; they are not CUPS job
    // ids.
    static DWORD jobs = 0;
    return ++jobs;
}

// Pages leave no mark in raw data; this and EndPagePrinter only confirm that a document is open.
BOOL StartPagePrinter(HANDLE h) {
    auto p = Handle(h);
    return p && p->inDoc ? TRUE : FALSE;
}

BOOL EndPagePrinter(HANDLE h) {
    auto p = Handle(h);
    return p && p->inDoc ? TRUE : FALSE;
}

BOOL WritePrinter(HANDLE h, LPVOID data, DWORD size, LPDWORD written) {
    if (written) *written = 0;
    auto p = Handle(h);
    if (!p) return FALSE;
    if (!p->inDoc) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    const char* at = static_cast<const char*>(data);
    DWORD left = size;
    // A write may take only part of the data: if 4 of 10 bytes go, the loop goes on with the other
    // 6. An interrupted write is simply repeated.
    while (left > 0) {
        ssize_t n = write(p->fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            p->failed = true;
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        at += n;
        left -= static_cast<DWORD>(n);
    }
    if (written) *written = size;
    return TRUE;
}

BOOL EndDocPrinter(HANDLE h) {
    auto p = Handle(h);
    if (!p) return FALSE;
    if (!p->inDoc) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    DWORD e = p->Finish();
    if (e) {
        SetLastError(e);
        return FALSE;
    }
    return TRUE;
}

BOOL AbortPrinter(HANDLE h) {
    auto p = Handle(h);
    if (!p) return FALSE;
    // Drops the spool file without Finish, so nothing is sent. The handle stays open, and with no
    // document this does nothing harmful.
    p->Drop();
    return TRUE;
}

BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
    std::vector<Destination> list;
    if ((flags & PRINTER_ENUM_NAME) && name && *name) {
        // Only this machine's server is known.
        SetLastError(ERROR_INVALID_NAME);
        if (returned) *returned = 0;
        return FALSE;
    }
    // The default flag counts only when none of these is set; combined with one of them, the whole
    // list is returned. The list is fetched anew on each call, so it may have grown since the
    // caller asked for the size.
    if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME)) {
        list = Destinations();
    } else if (flags & PRINTER_ENUM_DEFAULT) {
        for (const Destination& d : Destinations())
            if (d.isDefault) list.push_back(d);
    }
    return PackPrinters(list, level, buffer, size, needed, returned);
}

BOOL GetPrinterA(HANDLE h, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    auto p = Handle(h);
    if (!p) return FALSE;
    Destination d = p->dest;
    // Looks the queue up again so that changes since opening are reported. The file printer is
    // unknown to CUPS and keeps its stored data.
    if (!p->filePrinter) FindDestination(p->dest.name, d);
    return PackPrinters({d}, level, buffer, size, needed, nullptr);
}

BOOL GetPrinterDriverA(HANDLE h, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    auto p = Handle(h);
    if (!p) return FALSE;
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::string driver = p->dest.makeModel.empty() ? kDriverName : p->dest.makeModel;
    // One block holds the record with the name right behind it: with 8-byte pointers, "cups" needs
    // 8 + 4 + 1 = 13 bytes.
    DWORD total = static_cast<DWORD>(sizeof(DRIVER_INFO_1A) + driver.size() + 1);
    if (needed) *needed = total;
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* info = reinterpret_cast<DRIVER_INFO_1A*>(buffer);
    char* text = reinterpret_cast<char*>(buffer + sizeof(DRIVER_INFO_1A));
    std::memcpy(text, driver.c_str(), driver.size() + 1);
    info->pName = text;
    return TRUE;
}

LONG DocumentPropertiesA(HWND, HANDLE h, LPSTR deviceName, PDEVMODEA out, PDEVMODEA in, DWORD mode) {
    std::string name;
    // A valid printer handle takes precedence over the device name; a null or unknown one falls
    // back to the name.
    if (auto p = h ? kernel::LookupHandleAs<PrinterHandle>(h) : nullptr)
        name = p->filePrinter ? std::string() : p->dest.name;
    else if (deviceName) {
        Destination d;
        if (!FindDestination(deviceName, d)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return -1;
        }
        name = d.name;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    // Mode 0 asks for the buffer size, but only after the printer has been found.
    if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEA));
    DEVMODEA dm = DefaultDevMode(name);
    // The size test makes sure the caller's structure reaches past all the fields read below,
    // which lie before dmFormName.
    if ((mode & DM_IN_BUFFER) && in && in->dmSize >= offsetof(DEVMODEA, dmFormName)) {
        // The fields the caller sets, where this printer has them.
        if (in->dmFields & DM_ORIENTATION)
            dm.dmOrientation = in->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        // An unknown paper number is ignored and the default stays; a known one also replaces the
        // form name, so the two agree.
        if ((in->dmFields & DM_PAPERSIZE) && PaperById(in->dmPaperSize)) {
            dm.dmPaperSize = in->dmPaperSize;
            lstrcpynA(reinterpret_cast<char*>(dm.dmFormName), PaperById(in->dmPaperSize)->name, CCHFORMNAME);
        }
        if (in->dmFields & DM_COPIES) dm.dmCopies = std::max<short>(1, in->dmCopies);
        if (in->dmFields & DM_COLLATE) dm.dmCollate = in->dmCollate;
        if (in->dmFields & DM_DEFAULTSOURCE) dm.dmDefaultSource = in->dmDefaultSource;
    }
    // Copies a whole DEVMODEA, so out needs the size that mode 0 returns. in and out may be the
    // same buffer, as the result is built in dm first.
    if ((mode & DM_OUT_BUFFER) && out) std::memcpy(out, &dm, sizeof dm);
    return 1;  // IDOK: no prompting, the settings stand
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = DefaultDestinationName();
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Counts characters plus the terminator: "Office" needs 7. The count is stored both when the
    // buffer is too small and on success.
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), need);
    *size = need;
    return TRUE;
}
