// Key presses and close requests sent to a player's window.
#include "tests/app/WindowRequests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace apptest {

namespace {

Display* Dpy(void* display) {
    return static_cast<Display*>(display);
}

// A window can go between the listing of the windows and the look at one of them (a player's
// box once answered): Xlib's default handler would end the test there. The look then simply
// finds nothing.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

// A failed open leaves display_ null, which Connected() reports; the window methods pass it to
// Xlib unchecked, so ask Connected() first.
WindowRequests::WindowRequests(const std::string& display)
    : display_(XOpenDisplay(display.c_str())) {
    // Xlib keeps one error handler per process, so this covers every connection and stays in place
    // after this object is destroyed.
    XSetErrorHandler(IgnoreError);
}

WindowRequests::~WindowRequests() {
    if (display_ != nullptr) XCloseDisplay(Dpy(display_));
}

unsigned long WindowRequests::WindowOf(pid_t pid) {
    Display* display = Dpy(display_);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed, bottom of the stack first, so the lowest
    // matching window wins.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        // A missing property also returns Success, with format 0 and no items, hence the further
        // checks. Xlib hands format 32 data back as longs, even where a long has 64 bits, so the
        // value is read as one.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &value) == Success &&
            value != nullptr && format == 32 && items == 1 &&
            *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid)) {
            found = children[i];
        }
        if (value != nullptr) XFree(value);
    }
    if (children != nullptr) XFree(children);
    return found;
}

void WindowRequests::SendKeys(unsigned long window, const std::vector<std::string>& keys) {
    Display* display = Dpy(display_);
    for (const std::string& name : keys) {
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            XKeyEvent& key = event.xkey;
            key.type = type;
            key.display = display;
            key.window = window;
            key.root = DefaultRootWindow(display);
            // The counter is shared with SendClose: two keys on a new object take times 1 to 4,
            // and a close after them 5.
            key.time = time_++;
            key.same_screen = True;
            // The modifier state stays zero, so a keysym that needs Shift arrives as its key's
            // unshifted one.
            key.keycode = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
            XSendEvent(display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       &event);
        }
    }
    XFlush(display);
}

void WindowRequests::SendClose(unsigned long window) {
    Display* display = Dpy(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = static_cast<long>(time_++);
    // With an empty mask the server delivers the event to the client that created the window,
    // whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request; without the flush it could sit in the buffer while the
    // caller waits for the player.
    XFlush(display);
}

}  // namespace apptest
