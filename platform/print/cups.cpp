// CUPS behind the printing floor: destinations, media and resolution,
// spool files and jobs. Connections to the server are made for one call and
// closed again, so a document held open between pages holds none.
#include "print/spool.h"

#include "kernel/hostpath.h"
#include "kernel/sysprofile.h"

#include <platform/internal/late_cups.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::print {

namespace {

// The server named by CUPS_SERVER as it is now (libcups remembers the first
// it saw for the thread).
void FollowServer() {
    // An unset or empty variable leaves the server libcups already uses.
    const char* wanted = std::getenv("CUPS_SERVER");
    if (wanted && *wanted && std::strcmp(wanted, cupsServer()) != 0) cupsSetServer(wanted);
}

// A missing option gives an empty string, so callers need no null check.
std::string Option(const cups_dest_t* d, const char* name) {
    const char* v = cupsGetOption(name, d->num_options, d->options);
    return v ? v : "";
}

Destination FromCups(const cups_dest_t* d) {
    Destination out;
    out.name = d->name;
    out.isDefault = d->is_default != 0;
    out.info = Option(d, "printer-info");
    out.location = Option(d, "printer-location");
    out.makeModel = Option(d, "printer-make-and-model");
    out.deviceUri = Option(d, "device-uri");
    // rfind with position 0 matches at the start alone, which makes it a prefix test.
    out.convertsDocuments = out.deviceUri.rfind("cups-pdf:", 0) == 0;
    // A device such as file:/dev/null is reported on port FILE:, everything else on CUPS:.
    out.port = out.deviceUri.rfind("file:", 0) == 0 ? "FILE:" : "CUPS:";
    return out;
}

struct Collected {
    std::vector<Destination> list;
};

// Callback for cupsEnumDests. A return of 1 asks for the next destination and 0 would end the
// listing, so skipped entries return 1 too.
int Collect(void* user, unsigned flags, cups_dest_t* dest) {
    if (flags & CUPS_DEST_FLAGS_REMOVED) return 1;
    if (dest->instance) return 1;  // lpoptions instances are not printers of their own
    static_cast<Collected*>(user)->list.push_back(FromCups(dest));
    return 1;
}

// A destination for one call; freed by the holder.
struct DestHandle {
    // Stays null when the name is unknown or the server does not answer; users test it before
    // going on.
    cups_dest_t* dest = nullptr;
    explicit DestHandle(const std::string& name) {
        FollowServer();
        // An empty name asks for the default destination. FollowServer has to run first, or the
        // question could go to an earlier server.
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr);
    }
    ~DestHandle() {
        if (dest) cupsFreeDests(1, dest);
    }
    DestHandle(const DestHandle&) = delete;
    DestHandle& operator=(const DestHandle&) = delete;
};

// Holds a server connection and the destination's details for the length of one call. Either
// pointer can be null after construction, and info is asked for only once http is there, so a
// non-null info implies a connection.
struct Connection {
    http_t* http = nullptr;
    cups_dinfo_t* info = nullptr;
    // The server's queues are reached through the server (its socket when
    // CUPS_SERVER names one), not at the host their URIs name.
    explicit Connection(cups_dest_t* dest) {
        http = Connect();
        if (http) info = cupsCopyDestInfo(http, dest);
    }
    static http_t* Connect() {
        // Blocking, with a limit of 30000 ms for the attempt to connect.
        return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    }
    ~Connection() {
        if (info) cupsFreeDestInfo(info);
        // SubmitSpoolFile closes the connection early and sets http to null, and this test then
        // prevents a second close.
        if (http) httpClose(http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// The system profile's printer entries: "windows"/"device" names the
// default destination as "<name>,cups,CUPS:", "windows"/"Spooler" is on,
// and "devices" has an entry for each destination.
bool SystemProfile(const char* section, const char* key, std::string& value) {
    if (strcasecmp(section, "windows") == 0 && strcasecmp(key, "Spooler") == 0) {
        value = "yes";
        return true;
    }
    if (strcasecmp(section, "windows") == 0 && strcasecmp(key, "device") == 0) {
        std::string name = DefaultDestinationName();
        if (name.empty()) return false;
        Destination d;
        // For a default named office on a normal queue this gives "office,cups,CUPS:". Should the
        // queue disappear between the two lookups, the port falls back to CUPS:.
        value = name + ",cups," + (FindDestination(name, d) ? d.port : std::string("CUPS:"));
        return true;
    }
    if (strcasecmp(section, "devices") == 0) {
        Destination d;
        // In this section the key is the printer's name, matched without regard to case.
        if (!FindDestination(key, d)) return false;
        value = "cups," + d.port;
        return true;
    }
    return false;
}

// The comma expression registers the provider during static initialisation and then yields true.
// The constant exists for that side effect and is not read.
[[maybe_unused]] const bool kProfileAnswered = (kernel::SetSystemProfileProvider(SystemProfile), true);

}  // namespace

// Sizes are in hundredths of a millimetre, so 21000 is 210 mm, and upright. The table is static,
// so pointers from PaperById stay valid for the program's life.
const std::vector<Paper>& Papers() {
    static const std::vector<Paper> papers = {
        {DMPAPER_LETTER, "Letter", "na_letter_8.5x11in", 21590, 27940},
        {DMPAPER_A4, "A4", "iso_a4_210x297mm", 21000, 29700},
        {DMPAPER_LEGAL, "Legal", "na_legal_8.5x14in", 21590, 35560},
        {DMPAPER_A3, "A3", "iso_a3_297x420mm", 29700, 42000},
        {DMPAPER_A5, "A5", "iso_a5_148x210mm", 14800, 21000},
    };
    return papers;
}

const Paper* PaperById(short id) {
    for (const Paper& p : Papers())
        if (p.id == id) return &p;
    return nullptr;
}

// Gives the table's papers that the destination offers, in table order. Sizes outside the table
// are not reported.
std::vector<Paper> DestinationPapers(const std::string& destination) {
    std::vector<Paper> out;
    DestHandle d(destination);
    if (d.dest) {
        Connection c(d.dest);
        if (c.info) {
            int count = cupsGetDestMediaCount(c.http, d.dest, c.info, CUPS_MEDIA_FLAGS_DEFAULT);
            for (const Paper& p : Papers())
                for (int i = 0; i < count; ++i) {
                    cups_size_t size{};
                    // Compares just the length of the table's name, so a media name that continues
                    // after iso_a4_210x297mm still counts as A4. The break below keeps a paper
                    // with several such variants from being listed twice.
                    if (cupsGetDestMediaByIndex(c.http, d.dest, c.info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
                        std::strncmp(size.media, p.pwg, std::strlen(p.pwg)) == 0) {
                        out.push_back(p);
                        break;
                    }
                }
        }
    }
    // With no server, or no match, the whole table is returned, so the list is not empty.
    return out.empty() ? Papers() : out;
}

std::vector<Destination> Destinations() {
    FollowServer();
    Collected c;
    // Discovered network printers are left out: only the server's queues.
    cupsEnumDests(CUPS_DEST_FLAGS_NONE, 0, nullptr, 0, CUPS_PRINTER_DISCOVERED, Collect, &c);
    // Puts the default first; being stable, the sort leaves the others in the order CUPS gave
    // them.
    std::stable_sort(c.list.begin(), c.list.end(),
                     [](const Destination& a, const Destination& b) { return a.isDefault && !b.isDefault; });
    return c.list;
}

// Asks the server afresh at each call and ignores case. When nothing matches, out is left as it
// was.
bool FindDestination(const std::string& name, Destination& out) {
    for (Destination& d : Destinations())
        if (strcasecmp(d.name.c_str(), name.c_str()) == 0) {
            out = d;
            return true;
        }
    return false;
}

std::string DefaultDestinationName() {
    for (const Destination& d : Destinations())
        if (d.isDefault) return d.name;
    return {};
}

// Builds the page in layers: A4 without margins, then the destination's media and resolution, then
// what the DEVMODE asks for. Lengths stay in hundredths of a millimetre until the end, where they
// become points and device pixels. An empty destination skips the server.
PageGeometry Geometry(const std::string& destination, const DEVMODEA* dm) {
    PageGeometry g;
    int width = 21000, length = 29700, left = 0, right = 0, top = 0, bottom = 0;
    bool haveMedia = false;
    const Paper* asked = nullptr;
    if (dm && (dm->dmFields & DM_PAPERSIZE)) asked = PaperById(dm->dmPaperSize);
    if (!destination.empty()) {
        DestHandle d(destination);
        if (d.dest) {
            Connection c(d.dest);
            if (c.info) {
                cups_size_t size{};
                // A requested paper is looked up by its standard name; otherwise the destination's
                // default is taken.
                bool found = asked ? cupsGetDestMediaByName(c.http, d.dest, c.info, asked->pwg, CUPS_MEDIA_FLAGS_DEFAULT,
                                                            &size) != 0
                                   : cupsGetDestMediaDefault(c.http, d.dest, c.info, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
                if (found && size.width > 0 && size.length > 0) {
                    haveMedia = true;
                    width = size.width;
                    length = size.length;
                    left = size.left;
                    right = size.right;
                    top = size.top;
                    bottom = size.bottom;
                    g.media = size.media;
                }
                if (ipp_attribute_t* res = cupsFindDestDefault(c.http, d.dest, c.info, "printer-resolution")) {
                    ipp_res_t units{};
                    int yres = 0;
                    int xres = ippGetResolution(res, 0, &yres, &units);
                    // There are 2.54 cm to the inch: 118 dots per cm become 118 * 254 / 100 = 299
                    // dpi, rounded down.
                    if (units == IPP_RES_PER_CM) {
                        xres = xres * 254 / 100;
                        yres = yres * 254 / 100;
                    }
                    if (xres > 0 && yres > 0) {
                        g.dpiX = xres;
                        g.dpiY = yres;
                    }
                }
            }
        }
    }
    // The server could not describe the requested paper, so its size comes from the table and the
    // margins stay 0.
    if (!haveMedia && asked) {
        width = asked->width;
        length = asked->length;
        g.media = asked->pwg;
    }
    if (g.media.empty()) g.media = "iso_a4_210x297mm";
    g.paper = asked ? asked->id : DMPAPER_A4;
    // With no paper requested, the id follows the destination's media. Media outside the table are
    // reported as A4 but keep their own size.
    for (const Paper& p : Papers())
        if (!asked && g.media == p.pwg) g.paper = p.id;
    // Positive qualities are dots per inch (the negative ones name draft ...
    // high and leave the destination's); kept within what printers have.
    if (dm && (dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0) {
        g.dpiX = dm->dmPrintQuality;
        // Without a usable vertical resolution the horizontal one serves for both, so a quality of
        // 600 alone means 600 by 600.
        g.dpiY = (dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0 ? dm->dmYResolution : dm->dmPrintQuality;
    }
    // Applies to the destination's own resolution as well, and keeps the values small enough for
    // the short fields DefaultDevMode fills.
    g.dpiX = std::clamp(g.dpiX, 72, 4800);
    g.dpiY = std::clamp(g.dpiY, 72, 4800);
    g.landscape = dm && (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
    if (g.landscape) {
        // The sheet is turned by its dimensions alone; g.media and g.paper still name the upright
        // paper.
        std::swap(width, length);
        // Turning the sheet a quarter to the left: its left edge becomes the bottom.
        int l = left, r = right, t = top, b = bottom;
        left = b;
        right = t;
        top = l;
        bottom = r;
    }
    auto px = [](int hundredthsMm, int dpi) {
        // An inch is 2540 units, and adding half of that rounds to the nearest pixel: 21000 at 600
        // dpi is 4960.6 and gives 4961. The product is formed in long long so that large sizes do
        // not overflow.
        return static_cast<int>((static_cast<long long>(hundredthsMm) * dpi + 1270) / 2540);
    };
    // Points, 72 to the inch, kept as a fraction: 21000 gives about 595.28.
    g.sheetWidth = width * 72.0 / 2540;
    g.sheetHeight = length * 72.0 / 2540;
    g.physicalWidth = px(width, g.dpiX);
    g.physicalHeight = px(length, g.dpiY);
    g.offsetX = px(left, g.dpiX);
    g.offsetY = px(top, g.dpiY);
    // Margins that use up the sheet still leave one pixel, so the printable area is not zero or
    // negative.
    g.printableWidth = std::max(1, g.physicalWidth - g.offsetX - px(right, g.dpiX));
    g.printableHeight = std::max(1, g.physicalHeight - g.offsetY - px(bottom, g.dpiY));
    return g;
}

DEVMODEA DefaultDevMode(const std::string& destination) {
    DEVMODEA dm{};
    // Cuts a long name to fit the field and ends it with a null.
    lstrcpynA(reinterpret_cast<char*>(dm.dmDeviceName), destination.c_str(), CCHDEVICENAME);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    // No DEVMODE is passed, so paper and resolution are the destination's own defaults.
    PageGeometry g = Geometry(destination, nullptr);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION |
                  DM_DEFAULTSOURCE | DM_FORMNAME;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = g.paper;
    dm.dmCopies = 1;
    dm.dmCollate = DMCOLLATE_FALSE;
    dm.dmDefaultSource = DMBIN_AUTO;
    dm.dmPrintQuality = static_cast<short>(g.dpiX);
    dm.dmYResolution = static_cast<short>(g.dpiY);
    dm.dmScale = 100;
    const Paper* p = PaperById(g.paper);
    lstrcpynA(reinterpret_cast<char*>(dm.dmFormName), p ? p->name : "A4", CCHFORMNAME);
    return dm;
}

// Returns an open descriptor that the caller must close, or -1.
int OpenSpoolFile() {
    std::string dir;
    // The first variable that is set and not empty wins; /tmp is the last resort.
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* v = std::getenv(var); v && *v) {
            dir = v;
            break;
        }
    if (dir.empty()) dir = "/tmp";
    std::string pattern = dir + "/tvspool.XXXXXX";
    // Keeps group and others out from the moment the file is created. The mask belongs to the
    // whole process, so it is restored right after.
    mode_t old = umask(077);
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    umask(old);
    if (fd < 0) return -1;
    fchmod(fd, 0600);
    // The file loses its name at once and lives on through its descriptor, so the system frees it
    // when the last one is closed, even after a crash.
    unlink(pattern.c_str());
    return fd;
}

namespace {

// Feeds the file to put in blocks of up to 64 KiB and returns 0 or a Windows error code.
// SubmitSpoolFile and CopySpoolFile differ just in the put they pass.
DWORD ReadBlocks(int fd, const std::function<bool()>& keepGoing, const std::function<bool(const char*, size_t)>& put) {
    // Writing left the position at the end, so reading has to start over from the beginning.
    if (lseek(fd, 0, SEEK_SET) < 0) return ERROR_READ_FAULT;
    char buffer[65536];
    for (;;) {
        // Asked before each read, so cancelling takes effect between blocks. An empty function
        // means that the job cannot be cancelled.
        if (keepGoing && !keepGoing()) return ERROR_CANCELLED;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ERROR_READ_FAULT;
        if (n == 0) return 0;
        if (!put(buffer, static_cast<size_t>(n))) return ERROR_WRITE_FAULT;
    }
}

}  // namespace

// Creates a job, sends the file as its one document and returns 0 or a Windows error code. The
// descriptor stays open and belongs to the caller.
DWORD SubmitSpoolFile(const std::string& destination, const std::string& title, const char* format, int fd,
                      int copies, const std::function<bool()>& keepGoing) {
    DestHandle d(destination);
    if (!d.dest) return ERROR_INVALID_PRINTER_NAME;
    Connection c(d.dest);
    if (!c.http || !c.info) return ERROR_PRINTER_NOT_FOUND;
    cups_option_t* options = nullptr;
    int count = 0;
    // A single copy is the default and needs no option.
    if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
    int job = 0;
    std::string name = title.empty() ? "Document" : title;
    DWORD result = 0;
    // The IPP success codes end at IPP_STATUS_OK_CONFLICTING, so a higher status is an error. A
    // job number must have come back as well.
    if (cupsCreateDestJob(c.http, d.dest, c.info, &job, name.c_str(), count, options) > IPP_STATUS_OK_CONFLICTING ||
        job <= 0) {
        result = ERROR_PRINTER_NOT_FOUND;
    } else if (cupsStartDestDocument(c.http, d.dest, c.info, job, name.c_str(), format, 0, nullptr, 1) !=
               HTTP_STATUS_CONTINUE) {
        result = ERROR_WRITE_FAULT;
        // The job already exists on the server and would be left there without a document.
        cupsCancelDestJob(c.http, d.dest, job);
    } else {
        result = ReadBlocks(fd, keepGoing, [&](const char* p, size_t n) {
            return cupsWriteRequestData(c.http, p, n) == HTTP_STATUS_CONTINUE;
        });
        if (result == 0) {
            if (cupsFinishDestDocument(c.http, d.dest, c.info) > IPP_STATUS_OK_CONFLICTING) result = ERROR_WRITE_FAULT;
        } else {
            // The half-sent request is dropped with its connection; the job
            // it created is cancelled on a fresh one.
            httpClose(c.http);
            // Keeps the destructor of c from closing the connection again; it still frees info.
            c.http = nullptr;
            // If this connection fails too, the job is not cancelled, and the caller still gets
            // the first error.
            if (http_t* again = Connection::Connect()) {
                cupsCancelDestJob(again, d.dest, job);
                httpClose(again);
            }
        }
    }
    cupsFreeOptions(count, options);
    return result;
}

DWORD CopySpoolFile(int fd, const std::string& path, const std::function<bool()>& keepGoing) {
    // A path starting with a slash is used as it stands; others go through kernel::HostPath.
    std::string host = !path.empty() && path[0] == '/' ? path : kernel::HostPath(path);
    if (host.empty()) return ERROR_PATH_NOT_FOUND;
    int out = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    DWORD result = ReadBlocks(fd, keepGoing, [&](const char* p, size_t n) {
        // write may take less than it is given: if 40000 of 65536 bytes go out, the loop sends the
        // remaining 25536.
        while (n > 0) {
            ssize_t w = write(out, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    });
    close(out);
    // After an error or a cancel no half-written file stays behind. An earlier file at this path
    // is gone too, since opening truncated it.
    if (result != 0) unlink(host.c_str());
    return result;
}

}  // namespace platform::print
