// The cross-process test driver: the answering side runs in every program
// of the suite; the asking side is a test's.
#include <platform/testing/remote.h>

#include <platform/internal/gdi_support.h>
#include <platform/internal/user_internal.h>
#include <platform/testing/driver.h>

#include "../state.h"
#include "../windowdir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace platform::testing {

namespace {

// Lets a test operate another program's windows. RemoteProgram joins a verb and its arguments with
// tabs, and Ask sends the string by WM_COPYDATA to that program's main window. There
// AnswerRemoteRequest splits it and acts: it injects input, reads the queue or collects windows,
// text, menus or pixels. Short answers come back as the message result, with -1 for failure.
// Longer ones go through a temporary file that the asker creates, the answerer fills and the asker
// reads and unlinks, so both sides must agree on field order and see the same file system.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        // Empty fields are kept: "a", tab, tab, "b" gives three parts, the middle one empty. Empty
        // text still gives one part, which is why AnswerRemoteRequest can read a[0] unchecked.
        parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return parts;
}

// The inverse of HexOf. Text without leading hex digits reads as zero, that is a null handle.
HWND HandleOf(const std::string& text) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(text.c_str(), nullptr, 16)));
}

// The bare number crosses between processes, so this relies on a handle naming the same window in
// both. A 64-bit value takes at most 16 digits, well within the buffer, and a null handle becomes
// "0".
std::string HexOf(HWND hwnd) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    return buffer;
}

// Binary mode keeps CR LF pairs as they are, so a multi-line text arrives unchanged. A path that
// cannot be opened gives false, which the verbs report as -1.
bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    return static_cast<bool>(out);
}

// A title on one line of the list: a message box's text has line breaks.
std::string OneLine(std::string text) {
    // Tabs matter as much as line breaks: a title holding one would add a field and shift the
    // rectangle and the visible flag. Characters are replaced one for one, so CR LF becomes two
    // spaces.
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// Writes a window before its children, depth first, so a reader meets each parent ahead of what it
// contains.
void ListInto(HWND hwnd, std::ostringstream& out) {
    // Zeroed so that a window whose rectangle cannot be read is still listed, as 0 0 0 0.
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    // Six tab-separated fields, read back by position in ListWindows. The four edges share one
    // field with blanks between them, so they do not change the count.
    out << HexOf(hwnd) << '\t' << HexOf(::GetParent(hwnd)) << '\t' << ClassName(hwnd) << '\t' << OneLine(WindowText(hwnd))
        << '\t' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\t'
        << (::IsWindowVisible(hwnd) ? 1 : 0) << '\n';
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ListInto(child, out);
    }
}

// The stream travels through lParam; returning TRUE keeps EnumWindows going to the next top-level
// window.
BOOL CALLBACK ListTopLevel(HWND hwnd, LPARAM lParam) {
    ListInto(hwnd, *reinterpret_cast<std::ostringstream*>(lParam));
    return TRUE;
}

void TypeText(const std::string& text) {
    using namespace platform::user;
    for (char c : text) {
        // The cast to BYTE keeps a character above 0x7F from turning negative. The low byte of the
        // answer is the virtual key, with 0x100 for Shift and 0x200 for Ctrl: 0x141 means Shift
        // with key 0x41.
        SHORT k = KeyForChar(static_cast<BYTE>(c));
        // No key gives this character, so it is injected as a character with no key press around
        // it.
        if (k == -1) {
            InjectChar(static_cast<BYTE>(c));
            continue;
        }
        const bool shift = (k & 0x100) != 0, ctrl = (k & 0x200) != 0;
        const UINT vk = static_cast<UINT>(k & 0xff);
        // Modifiers go down before the key and come up after it in reverse order; otherwise the
        // key would be read without them, or they would stay held for the next character.
        if (ctrl) InjectKey(VK_CONTROL, true);
        if (shift) InjectKey(VK_SHIFT, true);
        InjectKey(vk, true);
        InjectKey(vk, false);
        if (shift) InjectKey(VK_SHIFT, false);
        if (ctrl) InjectKey(VK_CONTROL, false);
    }
}

bool PngOf(HWND hwnd, const std::string& path, bool clientOnly) {
    Surface s = CapturePixels(hwnd, clientOnly);
    if (s.width <= 0 || s.height <= 0) return false;
    platform::gdi::Pixels p;
    p.width = s.width;
    p.height = s.height;
    p.data.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // The source rows may be padded to the stride while the target is packed. With width 3
            // and stride 4, pixel x 1, y 2 moves from index 9 to index 7.
            p.data[static_cast<size_t>(y) * s.width + x] = s.pixels[static_cast<size_t>(y) * s.stride + x];
        }
    }
    return platform::gdi::WritePng(p, path);
}

// First asks the window itself through RemoteTextMessage, for windows that draw text which is not
// their title. A zero result means it did not answer, and the ordinary window text is used.
std::string TextOf(HWND hwnd) {
    std::vector<char> buffer(1 << 20);
    RemoteTextAnswer answer{buffer.data(), static_cast<DWORD>(buffer.size()), 0};
    if (::SendMessageA(hwnd, RemoteTextMessage(), 0, reinterpret_cast<LPARAM>(&answer)) != 0) {
        // The reported length is capped at the buffer's 1,048,576 bytes, so a longer claim cannot
        // read past the end.
        const DWORD length = answer.length < answer.size ? answer.length : answer.size;
        return std::string(buffer.data(), length);
    }
    return WindowText(hwnd);
}

// One line per item, a tab per level of depth before it: "id text" for a
// command, "popup text" for a popup, whose items follow one level deeper.
void ListMenu(HMENU menu, int depth, std::ostringstream& out) {
    // An invalid menu gives -1, so the loop does not run and nothing is written.
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Starts empty so a failed read counts as no text; labels beyond 255 characters are cut.
        char text[256] = "";
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        HMENU sub = ::GetSubMenu(menu, i);
        const UINT id = ::GetMenuItemID(menu, i);
        out << std::string(static_cast<size_t>(depth), '\t');
        // The submenu is tested before the id, since a popup has no command id of its own. An
        // "Open" command with id 1 under "File" gives "popup File", then a tab and "1 Open".
        if (sub) {
            out << "popup " << OneLine(text) << '\n';
            ListMenu(sub, depth + 1, out);
        } else if (id == 0 && text[0] == '\0') {
            out << "separator\n";
        } else {
            out << id << ' ' << OneLine(text) << '\n';
        }
    }
}

}  // namespace

// Registering the same name gives the same number in every process, so Ask can tag its WM_COPYDATA
// with it. The static registers it once per process.
UINT RemoteDriverMessage() {
    static const UINT message = ::RegisterWindowMessageA("TV_TEST_DRIVER");
    return message;
}

// TextOf sends this to a window to get its full text; default handling returns 0, which leads to
// the fallback.
UINT RemoteTextMessage() {
    static const UINT message = ::RegisterWindowMessageA("TV_TEST_TEXT");
    return message;
}

// Runs in the program being driven. Results are 1 for done and -1 for a failed or unknown request;
// "idle" also uses 0, for nothing waiting.
LRESULT AnswerRemoteRequest(HWND, const char* request, DWORD length) {
    if (request == nullptr) return -1;
    // The length is needed because Ask sends the characters without a terminating zero.
    std::vector<std::string> a = Split(std::string(request, length));
    const std::string& verb = a[0];
    // A missing argument reads as an empty string instead of running past the vector, so a missing
    // number becomes 0. The empty string is static because a reference to it is returned.
    auto arg = [&](size_t i) -> const std::string& {
        static const std::string empty;
        return i < a.size() ? a[i] : empty;
    };
    if (verb == "list") {
        std::ostringstream out;
        ::EnumWindows(ListTopLevel, reinterpret_cast<LPARAM>(&out));
        return WriteFile(arg(1), out.str()) ? 1 : -1;
    }
    if (verb == "key") {
        platform::user::InjectKey(static_cast<UINT>(std::atoi(arg(1).c_str())), std::atoi(arg(2).c_str()) != 0);
        return 1;
    }
    if (verb == "type") {
        TypeText(arg(1));
        return 1;
    }
    if (verb == "click") {
        // The left button at the window's middle, as the mouse gives it.
        RECT r{};
        if (!::GetWindowRect(HandleOf(arg(1)), &r)) return -1;
        // Edges 100 and 201 give 150. The move comes first so the pointer is already there when
        // the button goes down.
        const POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        platform::user::InjectMouseMove(mid);
        platform::user::InjectMouseButton(0, true, mid);
        platform::user::InjectMouseButton(0, false, mid);
        return 1;
    }
    if (verb == "char") {
        platform::user::InjectChar(static_cast<BYTE>(std::atoi(arg(1).c_str())));
        return 1;
    }
    // The high word of GetQueueStatus tells what is in the queue now; the low word tells what
    // arrived since the last call, so it is masked off. 1 means busy, 0 idle.
    if (verb == "idle") {
        // Timers fire on their own; what counts is work already waiting.
        return static_cast<LRESULT>(::GetQueueStatus(QS_ALLINPUT & ~QS_TIMER) & 0xFFFF0000u) != 0 ? 1 : 0;
    }
    // Anything but "0" captures just the client area, a missing argument included.
    if (verb == "png") return PngOf(HandleOf(arg(1)), arg(2), arg(3) != "0") ? 1 : -1;
    if (verb == "text") return WriteFile(arg(2), TextOf(HandleOf(arg(1)))) ? 1 : -1;
    if (verb == "menu") {
        std::ostringstream out;
        // A window without a menu still gets its file written, empty, and so counts as answered.
        if (HMENU bar = ::GetMenu(HandleOf(arg(1)))) ListMenu(bar, 0, out);
        return WriteFile(arg(2), out.str()) ? 1 : -1;
    }
    return -1;
}

// ---- the test's side ----------------------------------------------------------

std::string RemoteProgram::TempPath() const {
    char path[] = "/tmp/tvremote-XXXXXX";
    // mkstemp replaces the X's in place, hence the writable array, and creates the file so the
    // name is taken. The descriptor is closed at once because the other program opens the file by
    // name.
    int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    return path;
}

LRESULT RemoteProgram::Ask(const std::string& request) {
    // With no window remembered yet, a zero timeout still makes one search, so a first request
    // works without an explicit wait if the window is already up.
    HWND target = main_ != nullptr ? main_ : WaitForMainWindow(0);
    if (target == nullptr) return -1;
    COPYDATASTRUCT cds{};
    cds.dwData = RemoteDriverMessage();
    cds.cbData = static_cast<DWORD>(request.size());
    cds.lpData = const_cast<char*>(request.data());
    DWORD_PTR result = 0;
    // Gives up after ten seconds so a hung program cannot block the test for good. That case
    // returns -1 too, the same as a refused request.
    if (!::SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000,
                               &result)) {
        return -1;
    }
    return static_cast<LRESULT>(result);
}

HWND RemoteProgram::WaitForMainWindow(DWORD timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const auto& w : platform::user::OtherProcessesWindows()) {
            // Takes the first visible window of the process and remembers it in main_, where later
            // requests go.
            if (w.pid == pid_ && w.visible) {
                main_ = w.hwnd;
                return main_;
            }
        }
        // Checked after the search, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= end) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<RemoteProgram::Window> RemoteProgram::ListWindows() {
    std::vector<Window> list;
    const std::string path = TempPath();
    if (Ask("list\t" + path) == 1) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f = Split(line);
            // Short lines are skipped, since the fields below are taken by position up to f[5].
            if (f.size() < 6) continue;
            Window w;
            w.hwnd = HandleOf(f[0]);
            w.parent = HandleOf(f[1]);
            w.className = f[2];
            w.title = f[3];
            std::istringstream rect(f[4]);
            rect >> w.rect.left >> w.rect.top >> w.rect.right >> w.rect.bottom;
            w.visible = f[5] == "1";
            list.push_back(w);
        }
    }
    ::unlink(path.c_str());
    return list;
}

// Fetches a fresh list each time and returns the first match in list order, parents before
// children. The class must match exactly; an empty title matches any.
HWND RemoteProgram::FindWindow(const std::string& className, const std::string& title) {
    for (const Window& w : ListWindows()) {
        if (w.className == className && (title.empty() || w.title == title)) return w.hwnd;
    }
    return nullptr;
}

bool RemoteProgram::Key(UINT vk, bool down) {
    return Ask("key\t" + std::to_string(vk) + "\t" + (down ? "1" : "0")) == 1;
}

bool RemoteProgram::Type(const std::string& text) { return Ask("type\t" + text) == 1; }

bool RemoteProgram::Click(HWND hwnd) { return Ask("click\t" + HexOf(hwnd)) == 1; }

// to_string turns the byte into a decimal number: 'A' travels as "65".
bool RemoteProgram::Char(BYTE ch) { return Ask("char\t" + std::to_string(ch)) == 1; }

bool RemoteProgram::WaitIdle(DWORD timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end) {
        LRESULT r = Ask("idle");
        if (r < 0) return false;
        // Two idle answers in a row are needed, as one may fall between two pieces of work.
        // Answers 0, 1, 0, 0 count 1, 0, 1, 2 and succeed at the fourth.
        quiet = r == 0 ? quiet + 1 : 0;
        if (quiet >= 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The other program opens hostPath, so a relative path is resolved in its working directory, not
// the test's.
bool RemoteProgram::Png(HWND hwnd, const std::string& hostPath, bool clientOnly) {
    return Ask("png\t" + HexOf(hwnd) + "\t" + hostPath + "\t" + (clientOnly ? "1" : "0")) == 1;
}

// A request whose answer the program writes to a file: the file's text.
std::string RemoteProgram::AskForFile(const std::string& request) {
    // The path goes last because "text" and "menu" expect it after the window handle. A failed
    // request and an empty answer both give an empty string.
    const std::string path = TempPath();
    std::string text;
    if (Ask(request + "\t" + path) == 1) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    ::unlink(path.c_str());
    return text;
}

std::string RemoteProgram::Text(HWND hwnd) { return AskForFile("text\t" + HexOf(hwnd)); }

std::string RemoteProgram::Menu(HWND hwnd) { return AskForFile("menu\t" + HexOf(hwnd)); }

// Fetches the whole text each round and looks for the needle as a plain substring. With a timeout
// of 0 it returns false without looking.
bool RemoteProgram::WaitForText(HWND hwnd, const std::string& needle, DWORD timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Text(hwnd).find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace platform::testing
