// Documents on printer DCs: CreateDC/CreateIC on a destination, StartDoc,
// StartPage, EndPage, EndDoc, AbortDoc, the abort procedure and the
// printer escapes (PASSTHROUGH makes the document a raw one).
#include "gdi/printdc.h"

#include <platform/commdlg.h>
#include <platform/print.h>

#include <platform/internal/late_cairo.h>

#include <cstddef>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace platform::print {
TV_INTERNAL bool AskPrintFileName(std::string& out);
}

namespace platform::gdi {

struct PrinterPage;
TV_INTERNAL PrinterPagePtr NewPdfDocument(int fd, double widthPoints, double heightPoints,
                                                         const std::string& title);
TV_INTERNAL bool PdfStartPage(PrinterPage& page, const print::PageGeometry& g);
TV_INTERNAL bool PdfEndPage(PrinterPage& page);
TV_INTERNAL bool PdfFinish(PrinterPage& page);

namespace {

// A null on either side counts as no match, so StartDocA can pass a datatype the caller left out
// and get a document that is not raw.
bool SameText(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The caller's device mode over the destination's own: only the fields it
// says it sets, and only as far as it is long.
DEVMODEA MergeDevMode(const std::string& destination, const void* given) {
    DEVMODEA dm = print::DefaultDevMode(destination);
    if (!given) return dm;
    DEVMODEA in{};
    const auto* raw = static_cast<const DEVMODEA*>(given);
    // A dmSize of 0 is read as the full structure, and a longer one is cut to sizeof in, so the
    // copy below cannot run past the local structure.
    size_t size = raw->dmSize ? std::min<size_t>(raw->dmSize, sizeof in) : sizeof in;
    // The fields merged below lie before dmFormName. A structure that ends earlier could carry
    // only some of them, so it is ignored as a whole.
    if (size < offsetof(DEVMODEA, dmFormName)) return dm;
    std::memcpy(&in, given, size);
    if (in.dmFields & DM_ORIENTATION) dm.dmOrientation = in.dmOrientation;
    if (in.dmFields & DM_PAPERSIZE) {
        // An id that PaperById does not know leaves the destination's own paper, so the geometry
        // is not computed for an unknown size.
        if (print::PaperById(in.dmPaperSize)) dm.dmPaperSize = in.dmPaperSize;
    }
    if (in.dmFields & DM_COPIES) dm.dmCopies = std::max<short>(1, in.dmCopies);
    if (in.dmFields & DM_COLLATE) dm.dmCollate = in.dmCollate;
    // Negative qualities are the DMRES_ grades, not dots per inch. Only a positive resolution
    // replaces the default.
    if ((in.dmFields & DM_PRINTQUALITY) && in.dmPrintQuality > 0) dm.dmPrintQuality = in.dmPrintQuality;
    if ((in.dmFields & DM_YRESOLUTION) && in.dmYResolution > 0) dm.dmYResolution = in.dmYResolution;
    if (in.dmFields & DM_DEFAULTSOURCE) dm.dmDefaultSource = in.dmDefaultSource;
    return dm;
}

// Information contexts are refused along with dead handles and DCs without a printer, so no
// document can run on them. The shared pointer keeps the device alive for the length of the call,
// even if the DC goes away meanwhile.
std::shared_ptr<PrinterDevice> PrinterOfHandle(HDC hdc, std::shared_ptr<Dc>* dcOut = nullptr) {
    auto dc = LookupDc(hdc);
    if (!dc || !dc->printer || dc->info) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (dcOut) *dcOut = dc;
    return dc->printer;
}

// Counts up once for each document StartDocA opens, under the GDI lock. The first number is 1, so
// it cannot be mistaken for SP_ERROR.
int g_lastJob = 0;

// Without an abort procedure the job goes on. With one, a return of zero means stop; the second
// argument is the error code, 0 for none.
bool KeepGoing(PrinterDevice& p, HDC hdc) { return !p.abortProc || p.abortProc(hdc, 0); }

}  // namespace

// Looks up the destination, merges the caller's device mode, computes the geometry and only then
// builds the DC. An unknown or empty name fails before the lock is taken or an object is inserted.
TV_INTERNAL HDC CreatePrinterDc(LPCSTR driver, LPCSTR device, LPCSTR port, const void* dm, bool info) {
    (void)driver;
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto printer = std::make_shared<PrinterDevice>();
    print::Destination d;
    if (print::FindDestination(device, d)) {
        printer->destination = d.name;
        // The caller's port wins over the destination's. StartDocA looks at it later, so passing
        // FILE: here sends a queue's documents to a file.
        printer->port = port && *port ? port : d.port;
        printer->takesNoRaw = d.convertsDocuments;
    } else if (SameText(device, TV_FILE_PRINTER_NAME)) {
        // The destination stays empty for the file printer, and StartDocA takes that as the sign
        // to use the port as the output name.
        printer->port = TV_FILE_PRINTER_PORT;
    } else {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    printer->dm = MergeDevMode(printer->destination, dm);
    // This has to follow the merge, since paper and orientation come from the merged mode.
    printer->geometry = print::Geometry(printer->destination, &printer->dm);
    Guard g(GdiLock());
    auto dc = std::make_shared<Dc>();
    dc->type = OBJ_DC;
    ResetDcState(*dc);
    dc->info = info;
    dc->printer = printer;
    // The objects selected in the fresh state now have one more DC using them, so their selection
    // counts must include it. Empty slots are skipped.
    for (GdiObject* o : {static_cast<GdiObject*>(dc->s.pen.get()), static_cast<GdiObject*>(dc->s.brush.get()),
                         static_cast<GdiObject*>(dc->s.font.get()), static_cast<GdiObject*>(dc->s.palette.get())})
        if (o) o->selections += 1;
    return static_cast<HDC>(InsertObject(dc));
}

}  // namespace platform::gdi

using namespace platform::gdi;
namespace print = platform::print;

// Settles where the document goes, opens the spool file, then creates the PDF unless the datatype
// is RAW. inDoc is set last, so a start that fails on the way does not leave a document open.
int StartDocA(HDC hdc, const DOCINFOA* di) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    if (p->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    std::string output = di && di->lpszOutput && *di->lpszOutput ? di->lpszOutput : "";
    // A DC made for the port FILE: (printing to a file) asks for the file.
    if (output.empty() && (p->destination.empty() || SameText(p->port.c_str(), "FILE:"))) output = p->port;
    // Catches FILE: from the caller's lpszOutput as well as from the port. The user is asked
    // before the spool file is opened, so a cancel has nothing to undo.
    if (SameText(output.c_str(), "FILE:")) {
        std::string chosen;
        if (!print::AskPrintFileName(chosen)) {
            SetLastError(ERROR_CANCELLED);
            return SP_ERROR;
        }
        output = chosen;
    }
    int fd = print::OpenSpoolFile();
    if (fd < 0) {
        SetLastError(ERROR_DISK_FULL);
        return SP_ERROR;
    }
    // The device holds the descriptor from here on, which is why the failures below go through
    // CloseDocument instead of just returning.
    p->fd = fd;
    p->output = output;
    p->title = di && di->lpszDocName ? di->lpszDocName : "";
    p->raw = di && SameText(di->lpszDatatype, "RAW");
    // Raw bytes go to a printer, not to a queue that makes documents itself
    // (unless they go to a file).
    if (p->raw && p->takesNoRaw && output.empty()) {
        p->CloseDocument();
        SetLastError(ERROR_INVALID_DATATYPE);
        return SP_ERROR;
    }
    // A raw document gets no page object. The page and document calls test p->page for null to
    // skip the PDF work.
    if (!p->raw) {
        p->page = NewPdfDocument(fd, p->geometry.widthPoints(), p->geometry.heightPoints(), p->title);
        if (!p->page) {
            p->CloseDocument();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return SP_ERROR;
        }
    }
    p->inDoc = true;
    return ++g_lastJob;
}

int StartPage(HDC hdc) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    // Only one page can be open at a time, so a second StartPage without EndPage fails just like
    // one outside a document.
    if (!p->inDoc || p->inPage) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    if (p->page && !PdfStartPage(*p->page, p->geometry)) return SP_ERROR;
    p->inPage = true;
    p->pageDrawn = false;
    // Cleared for every page. The escapes set it again after this call returns, so they must not
    // set it beforehand.
    p->implicitPage = false;
    return 1;
}

int EndPage(HDC hdc) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    if (!p->inPage) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    // The page is closed and counted before the abort procedure runs, so the procedure sees a
    // device that is between pages.
    p->inPage = false;
    ++p->pages;
    if (p->page && !PdfEndPage(*p->page)) {
        p->CloseDocument();
        SetLastError(ERROR_DISK_FULL);
        return SP_OUTOFDISK;
    }
    // The abort procedure is asked once after each page. A refusal drops the whole document,
    // including pages already finished.
    if (!KeepGoing(*p, hdc)) {
        p->CloseDocument();
        return SP_APPABORT;
    }
    return 1;
}

// Closes a page left open, finishes the PDF, measures the spool file and sends it to the queue or
// copies it to the output file.
int EndDoc(HDC hdc) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    if (!p->inDoc) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    if (p->inPage) {
        p->inPage = false;
        // The escapes open the next page as they end one; a page so opened
        // and left empty is not part of the document.
        if (!p->implicitPage || p->pageDrawn || p->raw) {
            // STARTDOC, drawing, NEWFRAME, ENDDOC gives one page: NEWFRAME counted the first, and
            // the empty page it opened is left out here.
            ++p->pages;
            if (p->page) PdfEndPage(*p->page);
        }
    }
    if (p->page && !PdfFinish(*p->page)) {
        p->CloseDocument();
        SetLastError(ERROR_DISK_FULL);
        return SP_OUTOFDISK;
    }
    // Measured only after PdfFinish, when the PDF is complete in the file. Seeking to the end
    // returns the size in bytes.
    off_t size = lseek(p->fd, 0, SEEK_END);
    // A document without pages or bytes prints nothing.
    if ((!p->raw && p->pages == 0) || size <= 0) {
        // Nothing to print is still a success, so the caller gets 1 and no job is made.
        p->CloseDocument();
        return 1;
    }
    int copies = (p->dm.dmFields & DM_COPIES) ? std::max<int>(1, p->dm.dmCopies) : 1;
    // Passed on to the spool functions, so the abort procedure can also stop the job while it is
    // being sent.
    auto keepGoing = [&] { return KeepGoing(*p, hdc); };
    DWORD result = p->output.empty()
                       ? print::SubmitSpoolFile(p->destination, p->title, p->raw ? print::kRawFormat : print::kPdfFormat,
                                                p->fd, copies, keepGoing)
                       : print::CopySpoolFile(p->fd, p->output, keepGoing);
    // The descriptor is needed until the transfer is over, so the document is closed only now, and
    // on success and failure alike.
    p->CloseDocument();
    if (result == ERROR_CANCELLED) return SP_APPABORT;
    if (result != 0) {
        SetLastError(result);
        return SP_ERROR;
    }
    return 1;
}

int AbortDoc(HDC hdc) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    if (!p->inDoc) return SP_ERROR;
    p->CloseDocument();
    return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    // A null procedure turns the question off, because KeepGoing takes null as a yes.
    p->abortProc = proc;
    return 1;
}

namespace {

// The buffer starts with a 16-bit byte count, followed by the data. Returns the number of bytes
// written, which is 0 for an empty block.
int Passthrough(HDC hdc, const char* in, int size) {
    auto p = PrinterOfHandle(hdc);
    if (!p) return SP_ERROR;
    if (!in || size < 2) return SP_ERROR;
    WORD count = 0;
    std::memcpy(&count, in, sizeof count);
    // The count is held to what the buffer has: with size 10 and a count of 20, 8 bytes are
    // written.
    if (count > size - 2) count = static_cast<WORD>(size - 2);
    // Raw bytes cannot follow drawn output, which is already a PDF document.
    if (!p->inDoc || p->drawn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // StartDocA makes this test only for documents that begin as RAW. One begun as a PDF turns raw
    // here, so the rule is applied again.
    if (p->takesNoRaw && p->output.empty()) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return SP_ERROR;
    }
    if (!p->raw) {
        // The PDF goes before the file is emptied, so that bytes it has written up to then are cut
        // off and do not end up ahead of the raw data.
        p->page.reset();
        if (ftruncate(p->fd, 0) != 0) return SP_ERROR;
        // ftruncate leaves the file position where it was. Without the seek the first raw byte
        // would land behind a gap of zeros.
        lseek(p->fd, 0, SEEK_SET);
        p->raw = true;
    }
    const char* data = in + 2;
    size_t left = count;
    while (left > 0) {
        ssize_t n = write(p->fd, data, left);
        // write may take only part of the block or be interrupted by a signal. The loop repeats
        // after a signal and otherwise goes on from the first unwritten byte.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return SP_OUTOFDISK;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return count;
}

bool EscapeSupported(int code) {
    switch (code) {
        case QUERYESCSUPPORT:
        case PASSTHROUGH:
        case NEWFRAME:
        case ABORTDOC:
        case SETABORTPROC:
        case STARTDOC:
        case ENDDOC:
        case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET: return true;
        default: return false;
    }
}

int QuerySupport(const char* in, int size) {
    if (!in || size < 2) return 0;
    int code = 0;
    // The code may come as a 32-bit or a 16-bit value; a size of 2 or 3 is read as the 16-bit
    // form.
    if (size >= 4)
        std::memcpy(&code, in, sizeof code);
    else {
        WORD w = 0;
        std::memcpy(&w, in, sizeof w);
        code = w;
    }
    return EscapeSupported(code) ? 1 : 0;
}

}  // namespace

// The lock must be recursive, since StartDocA, StartPage, EndPage and the others called from here
// take it again.
int Escape(HDC hdc, int code, int size, LPCSTR in, LPVOID out) {
    Guard g(GdiLock());
    std::shared_ptr<Dc> dc;
    auto p = PrinterOfHandle(hdc, &dc);
    if (code == QUERYESCSUPPORT) return p ? QuerySupport(in, size) : 0;
    if (!p) return 0;
    switch (code) {
        case PASSTHROUGH: return Passthrough(hdc, in, size);
        case NEWFRAME: {
            int r = EndPage(hdc);
            if (r > 0) r = StartPage(hdc);
            // Marks the page as opened by the escape, so EndDoc can leave it out if nothing is
            // drawn on it.
            if (r > 0) p->implicitPage = true;
            return r;
        }
        case ABORTDOC: return AbortDoc(hdc);
        case ENDDOC: return EndDoc(hdc);
        case STARTDOC: {
            // The name need not end in a zero byte, so the length is bounded by size; a negative
            // size gives an empty name.
            std::string name(in ? in : "", in ? strnlen(in, static_cast<size_t>(std::max(0, size))) : 0);
            DOCINFOA di{sizeof di, name.c_str(), nullptr, nullptr, 0};
            int r = StartDocA(hdc, &di);
            // On success r becomes StartPage's 1, so the escape does not return the job number.
            if (r > 0 && (r = StartPage(hdc)) > 0) p->implicitPage = true;
            return r;
        }
        // The input pointer is the procedure itself, not the address of a variable holding it.
        case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
        case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET: {
            if (!out) return SP_ERROR;
            POINT pt = code == GETPHYSPAGESIZE ? POINT{p->geometry.physicalWidth, p->geometry.physicalHeight}
                                               : POINT{p->geometry.offsetX, p->geometry.offsetY};
            std::memcpy(out, &pt, sizeof pt);
            return 1;
        }
        default: return 0;
    }
}

int ExtEscape(HDC hdc, int code, int size, LPCSTR in, int, LPSTR) {
    Guard g(GdiLock());
    auto p = PrinterOfHandle(hdc);
    if (code == QUERYESCSUPPORT) return p ? QuerySupport(in, size) : 0;
    if (!p) return 0;
    if (code == PASSTHROUGH || code == POSTSCRIPT_PASSTHROUGH) return Passthrough(hdc, in, size);
    return 0;
}
