// The desktop's clipboard on X11: the CLIPBOARD selection, read from its
// owner and offered from a window of our own.
#pragma once

#include <platform/types.h>

#include <X11/Xlib.h>

#include <string>

namespace platform::present {

class DesktopSelection {
public:
    // `window` is ours and never shown; it owns the selection and receives
    // what owners send.
    TV_INTERNAL void Attach(Display* display, Window window);
    TV_INTERNAL void Detach();

    // The desktop's text as UTF-8. False when there is none, the owner
    // offers no text or does not answer in time.
    TV_INTERNAL bool Read(std::string& utf8);
    // Makes `utf8` the desktop's text, owned by us until another program
    // takes the selection.
    TV_INTERNAL void Offer(const std::string& utf8, Time when);

    // Events for the selection window; true when the event was one.
    TV_INTERNAL bool Handle(const XEvent& e);

    TV_INTERNAL bool Owned() const { return owned_; }

private:
    bool Convert(Atom target, std::string& out, Atom& type);
    bool WaitFor(int type, XEvent& e, Atom property);
    void Answer(const XSelectionRequestEvent& request);

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, text_ = 0, incr_ = 0, property_ = 0;
    std::string offered_;
    bool owned_ = false;
};

}  // namespace platform::present
