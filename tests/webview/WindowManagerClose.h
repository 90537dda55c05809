/*
 * Plays the window manager's part for a test, through an X connection of its own to the named
 * display. Windows are looked up among the viewable direct children of the root window, and the
 * search picks the first that lists WM_DELETE_WINDOW among its protocols. That window can then be
 * sent the close message, and a later lookup tells whether it is still shown. Nothing is cached,
 * so each lookup asks the X server again.
 */
#pragma once

// What a window manager does when its close button is pressed: it sends the window the
// message WM_DELETE_WINDOW, and the program decides what follows.

#include <algorithm>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace mv::webview::testing {

class WindowManagerClose {
public:
    // XOpenDisplay gives null when it can't connect; lookups then find no windows, so
    // FindClosableWindow returns 0 and Exists returns false.
    explicit WindowManagerClose(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~WindowManagerClose() {
        if (display_) XCloseDisplay(display_);
    }
    // The connection has one owner, since a copy would close the same Display twice.
    WindowManagerClose(const WindowManagerClose&) = delete;
    WindowManagerClose& operator=(const WindowManagerClose&) = delete;

    /// The shown top-level window that takes WM_DELETE_WINDOW; 0 while there is none.
    Window FindClosableWindow() const {
        for (Window window : ShownTopLevelWindows())
            if (TakesDeleteWindow(window)) return window;
        return 0;
    }

    /// Asks `window` to close as the window manager's close button does.
    void Close(Window window) const {
        // Needs an open display, which a nonzero result of FindClosableWindow implies.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        // Format 32 makes Xlib read the data as longs, hence the l array, even where a long has 64
        // bits.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display_, window, False, NoEventMask, &event);
        // XSendEvent only queues the request; without the flush it could sit in the buffer while
        // the caller waits for the window to react.
        XFlush(display_);
    }

    // An unmapped window counts as gone here, even if its id is still valid.
    bool Exists(Window window) const {
        const std::vector<Window> windows = ShownTopLevelWindows();
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    }

private:
    std::vector<Window> ShownTopLevelWindows() const {
        std::vector<Window> shown;
        if (!display_) return shown;
        XSync(display_, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return shown;
        for (unsigned int i = 0; i < count; ++i)
            if (Shown(children[i])) shown.push_back(children[i]);
        if (children) XFree(children);
        return shown;
    }

    bool Shown(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }

    bool TakesDeleteWindow(Window window) const {
        Atom* protocols = nullptr;
        int count = 0;
        if (!XGetWMProtocols(display_, window, &protocols, &count)) return false;
        const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        bool takes = false;
        for (int i = 0; i < count; ++i) takes = takes || protocols[i] == deleteWindow;
        XFree(protocols);
        return takes;
    }

    Display* display_;
};

}  // namespace mv::webview::testing
