// The printing floor's view of CUPS: destinations, their media and
// resolution, private spool files and handing a spooled document over as
// one job. Everything CUPS-specific stays behind this header.
#pragma once

#include <platform/print.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::print {

struct Destination {
    std::string name;
    bool isDefault = false;
    std::string info;        // printer-info
    std::string location;    // printer-location
    std::string makeModel;   // printer-make-and-model
    std::string deviceUri;
    // "FILE:" for a queue whose device is a file (file:/...), so that
    // callers that ask for an output file when the port is FILE: do; else
    // "CUPS:".
    std::string port;
    // The queue's backend makes its documents itself (a PDF writer): the
    // host's raw bytes must not go there.
    bool convertsDocuments = false;
};

// The destinations of the CUPS server (CUPS_SERVER, else the system's),
// without discovered network printers, the default first.
TV_INTERNAL std::vector<Destination> Destinations();
// A destination by name (case-insensitive).
TV_INTERNAL bool FindDestination(const std::string& name, Destination& out);
// The default destination's name; empty when there is none.
TV_INTERNAL std::string DefaultDestinationName();

// A page as a printer DC sees it, in device pixels.
struct PageGeometry {
    int dpiX = 600, dpiY = 600;
    int physicalWidth = 0, physicalHeight = 0;
    int offsetX = 0, offsetY = 0;       // printable area's corner on the sheet
    int printableWidth = 0, printableHeight = 0;
    short paper = DMPAPER_A4;
    bool landscape = false;
    std::string media;                  // PWG media name
    double sheetWidth = 595.28, sheetHeight = 841.89;  // in points, turned with the page
    double widthPoints() const { return sheetWidth; }
    double heightPoints() const { return sheetHeight; }
};

// The destination's default media, margins and resolution, overridden by
// the device mode's paper, orientation and resolution where it sets them.
// An empty destination name gives the device mode's (or A4's) page.
TV_INTERNAL PageGeometry Geometry(const std::string& destination, const DEVMODEA* dm);

// The device mode a destination starts from: its default paper, portrait,
// one copy, its resolution.
TV_INTERNAL DEVMODEA DefaultDevMode(const std::string& destination);

// Paper sizes known by number: their PWG names and sizes in 1/100 mm.
struct Paper {
    short id;
    const char* name;      // shown in the dialogs
    const char* pwg;
    int width, length;
};
TV_INTERNAL const std::vector<Paper>& Papers();
TV_INTERNAL const Paper* PaperById(short id);
// The known papers a destination takes (all of them when it does not say).
TV_INTERNAL std::vector<Paper> DestinationPapers(const std::string& destination);

// A private spool file (mode 0600, already unlinked, so that nothing is
// left behind whatever happens to the job); -1 on failure.
TV_INTERNAL int OpenSpoolFile();

// The MIME types jobs go as.
constexpr const char* kPdfFormat = "application/pdf";
constexpr const char* kRawFormat = "application/vnd.cups-raw";

// Sends what the spool file `fd` holds (from its start) to `destination`
// as one job. `keepGoing` is asked between blocks; false cancels the job on
// the server. Returns 0 or a Windows error code (ERROR_CANCELLED when
// cancelled).
TV_INTERNAL DWORD SubmitSpoolFile(const std::string& destination, const std::string& title, const char* format,
                                  int fd, int copies, const std::function<bool()>& keepGoing);
// Copies the spool file to an output file named by the caller (a Windows
// or host path). Returns 0 or a Windows error code.
TV_INTERNAL DWORD CopySpoolFile(int fd, const std::string& path, const std::function<bool()>& keepGoing);

}  // namespace platform::print
