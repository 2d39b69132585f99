// latencyprobe: the time from an input event to the first changed pixel on
// the X server of DISPLAY, for several windows in turn.
//
//   latencyprobe --reps N CASE...
//
// where each CASE is NAME:WINDOW:ACTION:X,Y:LEFT,TOP,WIDTH,HEIGHT, the
// window an X id (0x...), the point and the region in its client
// coordinates, and ACTION one of
//   wheel  a wheel notch at the point (down and up in turn)
//   click  a left click at the point; the cell is first painted back with a
//          right click, off the clock
//   key    Space with the pointer at the point
// The cases take turns, one event each round, N rounds. Before each event
// the region must hold still for a while; the event is sent through XTEST,
// and from the moment it leaves, the region is read back with XGetImage
// about every half millisecond until a pixel differs. One line a case on
// standard output: NAME and its times in milliseconds ("miss" when nothing
// changed within a second).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void sleepMs(double ms)
{
    timespec ts{time_t(ms / 1000), long((ms - double(time_t(ms / 1000)) * 1000) * 1e6)};
    nanosleep(&ts, nullptr);
}

struct Case {
    std::string name;
    Window window = None;
    std::string action;
    int x = 0;
    int y = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int turns = 0;
    std::vector<std::string> times;
};

bool parseCase(const char* text, Case& out)
{
    char name[64];
    char action[16];
    unsigned long window = 0;
    if (std::sscanf(text, "%63[^:]:%lx:%15[^:]:%d,%d:%d,%d,%d,%d", name, &window, action, &out.x, &out.y, &out.left,
                    &out.top, &out.width, &out.height)
        != 9)
        return false;
    out.name = name;
    out.window = Window(window);
    out.action = action;
    return out.width > 0 && out.height > 0 && (out.action == "wheel" || out.action == "click" || out.action == "key");
}

// The region's bytes, empty when it cannot be read.
std::vector<char> grab(Display* display, const Case& c)
{
    XImage* image =
        XGetImage(display, c.window, c.left, c.top, unsigned(c.width), unsigned(c.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<char> bytes(image->data, image->data + size_t(image->bytes_per_line) * size_t(image->height));
    XDestroyImage(image);
    return bytes;
}

// Waits until the region has not changed for quietMs (at most 3 s).
std::vector<char> settle(Display* display, const Case& c, double quietMs)
{
    std::vector<char> last = grab(display, c);
    double since = now();
    const double end = since + 3.0;
    while (now() < end) {
        sleepMs(5);
        std::vector<char> next = grab(display, c);
        if (next != last) {
            last = std::move(next);
            since = now();
        } else if ((now() - since) * 1000 >= quietMs) {
            break;
        }
    }
    return last;
}

void moveTo(Display* display, const Case& c)
{
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    XTranslateCoordinates(display, c.window, DefaultRootWindow(display), c.x, c.y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}

void button(Display* display, unsigned int number, bool down)
{
    XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
}

// One event and its time in milliseconds, or a negative number on a miss.
double measure(Display* display, Case& c, KeyCode space)
{
    moveTo(display, c);
    if (c.action == "click") {
        // Painted back to the ground tile, so that the left click changes it.
        button(display, 3, true);
        XSync(display, False);
        sleepMs(30);
        button(display, 3, false);
        XSync(display, False);
    }
    const std::vector<char> before = settle(display, c, 80);
    if (before.empty())
        return -1;
    const double start = now();
    if (c.action == "wheel") {
        const unsigned int notch = c.turns % 2 == 0 ? 5 : 4;
        button(display, notch, true);
        button(display, notch, false);
    } else if (c.action == "click") {
        button(display, 1, true);
    } else {
        XTestFakeKeyEvent(display, space, True, CurrentTime);
    }
    XFlush(display);
    ++c.turns;
    double changed = -1;
    while (now() - start < 1.0) {
        const std::vector<char> after = grab(display, c);
        if (!after.empty() && after != before) {
            changed = now();
            break;
        }
        sleepMs(0.5);
    }
    if (c.action == "click")
        button(display, 1, false);
    else if (c.action == "key")
        XTestFakeKeyEvent(display, space, False, CurrentTime);
    XSync(display, False);
    return changed < 0 ? -1 : (changed - start) * 1000;
}

int usage()
{
    std::fputs("usage: latencyprobe --reps N NAME:WINDOW:wheel|click|key:X,Y:LEFT,TOP,WIDTH,HEIGHT...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int reps = 50;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
            reps = std::atoi(argv[++i]);
            continue;
        }
        Case c;
        if (!parseCase(argv[i], c))
            return usage();
        cases.push_back(c);
    }
    if (cases.empty() || reps <= 0)
        return usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("latencyprobe: cannot open the display\n", stderr);
        return 1;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fputs("latencyprobe: the X server has no XTEST\n", stderr);
        return 1;
    }
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    for (int round = 0; round < reps; ++round) {
        // Each round starts with a different case, so that no contender
        // always follows the same one.
        for (size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[(size_t(round) + k) % cases.size()];
            const double ms = measure(display, c, space);
            char text[32];
            if (ms < 0)
                std::snprintf(text, sizeof text, "miss");
            else
                std::snprintf(text, sizeof text, "%.3f", ms);
            c.times.push_back(text);
        }
    }
    for (const Case& c : cases) {
        std::printf("%s", c.name.c_str());
        for (const std::string& t : c.times)
            std::printf(" %s", t.c_str());
        std::printf("\n");
    }
    XCloseDisplay(display);
    return 0;
}
