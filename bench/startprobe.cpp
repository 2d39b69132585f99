// startprobe: starts a program and watches its window on the X server of
// DISPLAY, polling the window's pixels about every millisecond.
//
//   startprobe [--pixel X,Y]... [--quiet SECS] [--timeout SECS] -- COMMAND [ARGS...]
//
// It reports, in seconds since the exec, when the program's largest top-level
// window (found by _NET_WM_PID) became viewable, when its client area first
// stopped being blank (eight rows spread over its height, all one colour),
// and when the given client pixels took the colours they keep (the colours
// seen once the sampled pixels have not changed for --quiet seconds). The
// report is one line on standard output:
//
//   pid=N window=0x... viewable=S nonblank=S final=S settled=S cpu=S
//
// where cpu is the program's processor time (user + system, its waited-for
// children included) when the line is written. The program then runs on
// until standard input closes; it is then asked to end (SIGTERM), and killed
// after 3 s if it has not. Exit status 0 when the report was written.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRows = 8;

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void sleepMs(double ms)
{
    timespec ts{0, long(ms * 1e6)};
    nanosleep(&ts, nullptr);
}

int gXError = 0;

int ignoreXError(Display*, XErrorEvent* event)
{
    gXError = event->error_code;
    return 0;
}

long windowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The largest viewable top-level window of the process, or None.
Window findWindow(Display* display, pid_t pid, Atom pidAtom, int& width, int& height)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window best = None;
    long bestArea = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (windowPid(display, children[i], pidAtom) != long(pid))
            continue;
        const long area = long(attributes.width) * attributes.height;
        if (area > bestArea) {
            best = children[i];
            bestArea = area;
            width = attributes.width;
            height = attributes.height;
        }
    }
    if (children)
        XFree(children);
    return best;
}

// The sampled pixels: the given ones first, then kSampleRows whole rows.
// Empty when the window went away.
std::vector<unsigned long> sample(Display* display, Window window, int width, int height,
                                  const std::vector<std::pair<int, int>>& pixels)
{
    std::vector<unsigned long> values;
    gXError = 0;
    for (const auto& [x, y] : pixels) {
        if (x >= width || y >= height)
            return {};
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        values.push_back(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    for (int i = 0; i < kSampleRows; ++i) {
        const int y = (2 * i + 1) * height / (2 * kSampleRows);
        XImage* image = XGetImage(display, window, 0, y, unsigned(width), 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        for (int x = 0; x < width; ++x)
            values.push_back(XGetPixel(image, x, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    if (gXError)
        return {};
    return values;
}

bool uniformRows(const std::vector<unsigned long>& values, size_t rowsStart)
{
    for (size_t i = rowsStart; i < values.size(); ++i)
        if (values[i] != values[rowsStart])
            return false;
    return true;
}

// User + system time of the process and its waited-for children, seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Fields after the name: state is field 3; utime..cstime are 14..17.
    for (int index = 3; index <= 17 && (fields >> field); ++index)
        if (index >= 14)
            ticks += std::strtod(field.c_str(), nullptr);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void stopChild(pid_t pid)
{
    if (waitpid(pid, nullptr, WNOHANG) == pid)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        sleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int usage()
{
    std::fputs("usage: startprobe [--pixel X,Y]... [--quiet SECS] [--timeout SECS] -- COMMAND [ARGS...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<int, int>> pixels;
    double quiet = 1.0;
    double timeout = 30.0;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc)
            return usage();
        if (arg == "--pixel") {
            int x = 0;
            int y = 0;
            if (std::sscanf(argv[++first], "%d,%d", &x, &y) != 2 || x < 0 || y < 0)
                return usage();
            pixels.emplace_back(x, y);
        } else if (arg == "--quiet") {
            quiet = std::atof(argv[++first]);
        } else if (arg == "--timeout") {
            timeout = std::atof(argv[++first]);
        } else {
            return usage();
        }
    }
    if (first >= argc)
        return usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("startprobe: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    const double start = now();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        execvp(argv[first], argv + first);
        std::perror("startprobe: exec");
        _exit(127);
    }

    struct Seen {
        double time;
        std::vector<unsigned long> values;
    };
    std::vector<Seen> changes;  // each poll whose sample differed from the one before
    Window window = None;
    int width = 0;
    int height = 0;
    double viewable = -1;
    double nonblank = -1;
    double lastChange = -1;
    bool gone = false;
    while (now() - start < timeout) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            gone = true;
            break;
        }
        const double t = now() - start;
        if (window == None) {
            window = findWindow(display, pid, pidAtom, width, height);
            if (window == None) {
                sleepMs(1);
                continue;
            }
            viewable = t;
        }
        std::vector<unsigned long> values = sample(display, window, width, height, pixels);
        if (values.empty()) {
            // Unmapped or replaced: look for the window again.
            window = None;
            continue;
        }
        if (nonblank < 0 && !uniformRows(values, pixels.size()))
            nonblank = t;
        if (changes.empty() || changes.back().values != values) {
            changes.push_back(Seen{t, std::move(values)});
            lastChange = t;
        } else if (nonblank >= 0 && t - lastChange >= quiet) {
            break;
        }
        sleepMs(1);
    }
    if (gone || nonblank < 0) {
        std::fprintf(stderr, "startprobe: %s\n", gone ? "the program ended" : "no drawn window before the timeout");
        stopChild(pid);
        return 1;
    }
    // The first poll from which every given pixel kept its last colour.
    const std::vector<unsigned long>& last = changes.back().values;
    double final = changes.back().time;
    for (size_t i = changes.size(); i-- > 0;) {
        if (!std::equal(last.begin(), last.begin() + long(pixels.size()), changes[i].values.begin()))
            break;
        final = changes[i].time;
    }
    std::printf("pid=%d window=0x%lx viewable=%.4f nonblank=%.4f final=%.4f settled=%.4f cpu=%.3f\n", int(pid),
                static_cast<unsigned long>(window), viewable, nonblank, final, lastChange, cpuSeconds(pid));
    std::fflush(stdout);
    XCloseDisplay(display);

    char buffer[256];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    stopChild(pid);
    return 0;
}
