/*
 * Shows the About box and builds a text report of module versions, which goes line by line to the
 * trace log or to a callback found in the support library. ABOUT_ReportSystemInfo picks the route,
 * and both routes take their lines from ABOUT_ReportLines, which queries the version library
 * module by module. The connection line belongs to the trace route and appears while the session
 * is connected. The About box passes its own list of module names and does not use the report.
 */
#include "aboutdlg.h"

#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"

#include <platform/win32.h>
#include <tvcore32.h>

#include <cstdio>
#include <string>

namespace {

// The modules of the report, in its order.
constexpr const char* kReportModules[] = {"TELNET.EXE",     "TVASCIIAPI.DLL", "TVKEYPAD.DLL",   "TVCONNAPI.DLL",
                                          "TVDYNBUF.DLL",   "TVXFERPROTO.DLL", "TVKEYCFG.DLL",  "TVKEYMAP.DLL",
                                          "TVTOOLBOX.DLL",  "TVRECORDER.DLL", "TVGRAPHICS.DLL", "TVSESSOBJ.DLL",
                                          "TVFOUNDATION.DLL"};

// Gives a column of exactly 15 characters: "TELNET.EXE" gains five spaces, "TVXFERPROTO.DLL" fits
// as it is, and a sixteenth character is cut.
std::string Padded(std::string text) {
    if (text.size() > 15) text.resize(15);
    text.resize(15, ' ');
    return text;
}

// A failed query yields an empty string, so the module keeps its row in the report with a blank
// version.
std::string Version(const char* module, int item) {
    char text[16] = "";
    if (!TVVerQueryText(module, item, text, sizeof text)) text[0] = '\0';
    text[15] = '\0';
    return text;
}

}  // namespace

std::vector<std::string> ABOUT_ReportLines(const char* connectedHost, int port) {
    std::vector<std::string> lines;
    if (connectedHost) {
        char line[400];
        std::snprintf(line, sizeof line, " Connected to %s on port %d", connectedHost, port);
        lines.emplace_back(line);
    }
    lines.emplace_back(59, '=');
    lines.emplace_back("Programs:");
    lines.emplace_back(59, '-');
    for (const char* module : kReportModules) {
        const std::string file = Version(module, 1), product = Version(module, 2);
        // Two 15-character columns and two gaps of three put the file version at offset 36; with
        // at most 15 characters it ends at 51, inside the 59-character rules.
        lines.push_back(Padded(module) + "   " + Padded(product) + "   " + file);
    }
    lines.emplace_back(59, '=');
    return lines;
}

void ABOUT_ReportSystemInfo(HWND window, int trace, HMODULE support, LPARAM target) {
    if (trace == 1) {
        // With tracing off nothing is built, so no module is queried.
        if (!TN_SessionFlags(window, TNSF_TEST, TNS_TRACE)) return;
        const bool connected = TN_SessionFlags(window, TNSF_TEST, TNS_CONNECTED) != 0;
        const std::string host = connected ? PORTING_SettingText(TNSET_HOST) : "";
        for (const std::string& line : ABOUT_ReportLines(connected ? host.c_str() : nullptr,
                                                         static_cast<int>(PORTING_GetInt(TNSET_PORT)))) {
            // The line goes through "%s" because a host name may contain a percent sign, which
            // would otherwise be read as a format.
            TNDEBUG_Trace("%s", line.c_str());
        }
        return;
    }
    if (!support) return;
    using AddComment = int (*)(LPARAM, const char*);
    // Looked up by name at run time, so a support library without this export gets no report and
    // causes no error.
    auto add = reinterpret_cast<AddComment>(::GetProcAddress(support, "TVSuppAddComment"));
    if (!add) return;
    for (const std::string& line : ABOUT_ReportLines(nullptr, 0)) add(target, line.c_str());
}

// Passes no support library, so this form has an effect for trace 1 alone.
void ABOUT_ReportSystemInfo(HWND window, int trace) { ABOUT_ReportSystemInfo(window, trace, nullptr, 0); }

void TNAPP_ReportSystemInfo(HWND window, HMODULE support, LPARAM target) {
    ABOUT_ReportSystemInfo(window, 0, support, target);
}

void ABOUT_ShowAboutBox(HWND owner, UINT stringId, int) {
    char text[256];
    ::LoadStringA(AfxGetResourceHandle(), stringId, text, sizeof text);  // loaded, not shown
    HINSTANCE module = owner ? reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : nullptr;
    if (!module) module = AfxGetResourceHandle();
    // The program's icon: the second one while connected.
    const bool connected = owner && TN_SessionFlags(owner, TNSF_TEST, TNS_CONNECTED);
    HICON icon = ::LoadIconA(module, MAKEINTRESOURCE(IDR_MAINFRAME + (connected ? 1 : 0)));
    // The system's stock icon stands in when the module has no icon under that id.
    if (!icon) icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    // The null pointer ends the list of names, so further modules go before it.
    TVAboutDlg(owner, icon, "TVASCIIXFER.DLL", "TVASCIIAPI.DLL", "TVKEYPAD.DLL", "TVCTRLS.DLL", "TVDYNBUF.DLL",
               "TVXFERPROTO.DLL", "TVCONNAPI.DLL", "TVKEYCFG.DLL", "TVKEYMAP.DLL", "TVRECORDER.DLL",
               "TVGRAPHICS.DLL", "TVSESSNAMES.DLL", "TVTOOLBOX.DLL", "TVFILEIO.DLL", "WINSOCK.DLL",
               static_cast<const char*>(nullptr));
}
