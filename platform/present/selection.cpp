/*
 * Moves text between an X11 selection and the program in both directions. Reading goes from Read
 * through Convert, which asks the owner for one format and uses WaitFor to pull just the awaited
 * events off the queue. Offering keeps the text in offered_, and later requests reach Answer
 * through Handle, so the event loop must keep passing events in for other programs to be able to
 * paste. Attach has to come first: without a display Read, Offer and Handle return at once.
 */
#include "present/selection.h"

#include <X11/Xatom.h>

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::present {

namespace {

// How long an owner may take to answer, and to send each further piece of
// a large answer.
constexpr int kAnswerMs = 1000;

// Each Latin-1 byte is its own code point, so bytes from 0x80 up become two: 0xE9 gives 0xC0 | 3 =
// 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Latin1ToUtf8(const unsigned char* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80) {
            out.push_back(static_cast<char>(p[i]));
        } else {
            out.push_back(static_cast<char>(0xC0 | (p[i] >> 6)));
            out.push_back(static_cast<char>(0x80 | (p[i] & 0x3F)));
        }
    }
    return out;
}

// Characters beyond Latin-1 become one '?' each: C3 A9 gives 0xE9, C4 80 gives 0x100 and so '?',
// and the three bytes E2 82 AC give a single '?' because the continuation bytes are skipped.
std::string Utf8ToLatin1(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            const std::uint32_t u = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            out.push_back(u < 0x100 ? static_cast<char>(u) : '?');
            i += 2;
        } else {
            out.push_back('?');
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

// Monotonic, so setting the system clock neither shortens nor stretches a wait.
long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void DesktopSelection::Attach(Display* display, Window window) {
    display_ = display;
    window_ = window;
    const char* names[] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "TEXT", "INCR", "TARVIC_SELECTION"};
    Atom atoms[6] = {};
    // The results come back in the order of the names, so the assignments below must follow the
    // same order. False creates atoms the server does not know yet.
    XInternAtoms(display, const_cast<char**>(names), 6, False, atoms);
    clipboard_ = atoms[0], targets_ = atoms[1], utf8_ = atoms[2], text_ = atoms[3], incr_ = atoms[4],
    property_ = atoms[5];
}

void DesktopSelection::Detach() {
    display_ = nullptr;
    window_ = 0;
    owned_ = false;
    offered_.clear();
}

void DesktopSelection::Offer(const std::string& utf8, Time when) {
    if (!display_) return;
    offered_ = utf8;
    XSetSelectionOwner(display_, clipboard_, window_, when);
    owned_ = true;
}

// Waits for an event of `type` on our window (for a property change, of
// `property` getting a new value), leaving every other event queued.
bool DesktopSelection::WaitFor(int type, XEvent& e, Atom property) {
    const long long end = NowMs() + kAnswerMs;
    for (;;) {
        // Look in the queue before polling: Xlib may already have read the event from the socket,
        // and poll would then not report it. A check that finds nothing also flushes our pending
        // requests to the server.
        while (XCheckTypedWindowEvent(display_, window_, type, &e)) {
            if (type != PropertyNotify) return true;
            if (e.xproperty.atom == property && e.xproperty.state == PropertyNewValue) return true;
        }
        // Unrelated events wake poll as well, so each round waits just for what remains of the
        // limit.
        const long long left = end - NowMs();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
}

// Asks the owner for the selection as `target` and collects the answer,
// in pieces where the owner sends it so.
bool DesktopSelection::Convert(Atom target, std::string& out, Atom& type) {
    // Clears what an earlier transfer may have left, so that it cannot be taken for this answer.
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XEvent e{};
    // An owner that cannot supply the target replies with property None.
    if (!WaitFor(SelectionNotify, e, 0) || e.xselection.property == None) return false;
    bool incremental = false;
    for (;;) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts units of four bytes, so this asks for up to about 2 GiB in one read.
        // The server deletes the property once it is read to its end, and in a transfer by pieces
        // that deletion tells the owner to send the next.
        if (XGetWindowProperty(display_, window_, property_, 0, 0x1FFFFFFF, True, AnyPropertyType, &actual, &format,
                               &count, &after, &data) != Success) {
            return false;
        }
        // Xlib hands out 32-bit items as longs, whatever the size of a long.
        const std::size_t bytes = format == 8 ? count : format == 16 ? count * 2 : count * sizeof(long);
        if (!incremental && actual == incr_) {
            // The answer comes in pieces, each announced by a new value of
            // the property once we deleted the one before (which reading
            // with delete did). The notice of the announcement itself came
            // before the answer and is no piece.
            XFree(data);
            incremental = true;
            while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &e)) {
            }
            if (!WaitFor(PropertyNotify, e, property_)) return false;
            continue;
        }
        if (incremental && actual == None) {
            // Not written yet: a notice from before.
            XFree(data);
            if (!WaitFor(PropertyNotify, e, property_)) return false;
            continue;
        }
        if (data && format == 8) out.append(reinterpret_cast<const char*>(data), bytes);
        if (!incremental) type = actual;
        else if (actual != None && actual != incr_) type = actual;
        XFree(data);
        // An empty piece ends a transfer: pieces of 4, 4 and 0 bytes give 8 bytes of text. Each
        // wait for a piece starts a new time limit.
        if (!incremental || bytes == 0) return true;
        if (!WaitFor(PropertyNotify, e, property_)) return false;
    }
}

bool DesktopSelection::Read(std::string& utf8) {
    if (!display_) return false;
    const Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None) {
        owned_ = false;
        return false;
    }
    // Asking ourselves through the server would time out: the request would sit in our own queue
    // while WaitFor leaves it there.
    if (owner == window_) {
        utf8 = offered_;
        return true;
    }
    owned_ = false;
    std::string raw;
    Atom type = None;
    // An owner may answer a UTF-8 request with plain STRING, so the returned type decides the
    // conversion, not the target asked for.
    if (Convert(utf8_, raw, type) && type != None) {
        utf8 = type == XA_STRING ? Latin1ToUtf8(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()) : raw;
        return true;
    }
    // A transfer that broke off may have left some pieces here.
    raw.clear();
    if (!Convert(XA_STRING, raw, type) || type == None) return false;
    utf8 = Latin1ToUtf8(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return true;
}

void DesktopSelection::Answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients name no property: the target's name serves as one.
    const Atom property = request.property != None ? request.property : request.target;
    // None means refusal, and stays so unless a branch below has stored the data.
    reply.property = None;
    if (owned_ && request.selection == clipboard_) {
        if (request.target == targets_) {
            const Atom offered[] = {targets_, utf8_, text_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 4);
            reply.property = property;
        } else if (request.target == utf8_ || request.target == text_) {
            XChangeProperty(display_, request.requestor, property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered_.data()),
                            static_cast<int>(offered_.size()));
            reply.property = property;
        } else if (request.target == XA_STRING) {
            const std::string latin1 = Utf8ToLatin1(offered_);
            XChangeProperty(display_, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
            reply.property = property;
        }
    }
    // Sent in every case, after the property is written, since the requestor reads it on this
    // notice. With no event mask it goes to the client that created the window.
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

bool DesktopSelection::Handle(const XEvent& e) {
    if (!display_) return false;
    switch (e.type) {
        case SelectionRequest:
            if (e.xselectionrequest.owner != window_) return false;
            Answer(e.xselectionrequest);
            return true;
        case SelectionClear:
            if (e.xselectionclear.window != window_) return false;
            // Losing another selection still counts as handled, but leaves the ownership of the
            // clipboard as it is.
            if (e.xselectionclear.selection == clipboard_) owned_ = false;
            return true;
        default: return false;
    }
}

}  // namespace platform::present
