/*
 * Finds a process's main window on the X display and ties one window to another. TopLevelWindowOf
 * gathers candidate windows, keeps the viewable ones whose _NET_WM_PID property matches, and picks
 * the largest by area. Each public function opens its own display connection and swaps in an error
 * handler that ignores errors, because a window can vanish between two requests and Xlib's default
 * handler ends the process.
 */
#include "app/webview/detail/X11Windows.h"

#include <memory>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mv::webview::detail {
namespace {

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// The values of a 32-bit list property (window ids, a pid); X gives them as longs.
std::vector<unsigned long> ListProperty(Display* display, Window window, const char* name, Atom type) {
    std::vector<unsigned long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // With True the atom is only looked up, not created; None means that no client has ever used
    // the name, so no window can have the property.
    const Atom property = XInternAtom(display, name, True);
    if (property == None || XGetWindowProperty(display, window, property, 0, 1L << 16, False, type, &actualType,
                                               &format, &count, &after, &data) != Success)
        return values;
    // The type and format must match before the cast, since only format 32 data is laid out as an
    // array of long.
    if (data && actualType == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

// The window manager's client windows, else the root's children.
std::vector<Window> TopLevelWindows(Display* display) {
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows;
    for (unsigned long id : ListProperty(display, root, "_NET_CLIENT_LIST", XA_WINDOW)) windows.push_back(id);
    if (!windows.empty()) return windows;
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) windows.assign(children, children + count);
    if (children) XFree(children);
    return windows;
}

// A window that goes away while it is looked at is only not found.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::uint64_t TopLevelWindowOf(pid_t pid) {
    DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display) return 0;
    // The handler is process-wide, so the previous one is kept and put back before returning.
    const auto previous = XSetErrorHandler(IgnoreErrors);
    std::uint64_t found = 0;
    long largest = 0;
    for (Window window : TopLevelWindows(display.get())) {
        const auto owner = ListProperty(display.get(), window, "_NET_WM_PID", XA_CARDINAL);
        XWindowAttributes attributes{};
        if (owner.empty() || owner.front() != static_cast<unsigned long>(pid) ||
            !XGetWindowAttributes(display.get(), window, &attributes) || attributes.map_state != IsViewable)
            continue;
        const long area = static_cast<long>(attributes.width) * attributes.height;
        // Starting from 0 skips empty windows, and on a tie the first one stays. For example, 800
        // x 600 = 480000 beats 200 x 100 = 20000.
        if (area > largest) {
            largest = area;
            found = window;
        }
    }
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    return found;
}

void MakeTransientFor(std::uint64_t child, std::uint64_t parent) {
    DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display) return;
    const auto previous = XSetErrorHandler(IgnoreErrors);
    XSetTransientForHint(display.get(), static_cast<Window>(child), static_cast<Window>(parent));
    // The property change has no reply, so an error such as a bad window id may arrive only here.
    // XSync waits for it while the ignoring handler is still installed.
    XSync(display.get(), False);
    XSetErrorHandler(previous);
}

}  // namespace mv::webview::detail
