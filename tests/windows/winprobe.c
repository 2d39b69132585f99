/* Reads what the end-to-end tests need to know about a window from the
 * window system itself:
 *
 *   winprobe.exe client TITLE     "X Y WIDTH HEIGHT": the client area of the
 *                                 top-level window titled TITLE, on the screen
 *   winprobe.exe closebox TITLE   "X Y": a screen point where the window's
 *                                 frame has its close box (hit test HTCLOSE)
 *   winprobe.exe acp              the active code page this program runs
 *                                 with (it carries the editor's manifest)
 *
 * Exit code 1 when there is no such window.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

static HWND findTitled(const char* title)
{
    return FindWindowA(NULL, title);
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "acp") == 0) {
        printf("%u\n", GetACP());
        return 0;
    }
    if (argc != 3) {
        fputs("usage: winprobe.exe client|closebox TITLE | acp\n", stderr);
        return 2;
    }
    HWND window = findTitled(argv[2]);
    if (!window)
        return 1;
    if (strcmp(argv[1], "client") == 0) {
        RECT client;
        POINT origin = {0, 0};
        if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
            return 1;
        printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left, client.bottom - client.top);
        return 0;
    }
    if (strcmp(argv[1], "closebox") == 0) {
        RECT outer;
        POINT origin = {0, 0};
        if (!GetWindowRect(window, &outer) || !ClientToScreen(window, &origin))
            return 1;
        /* Across the caption, right to left, until the frame says "close". */
        const LONG y = (outer.top + origin.y) / 2;
        for (LONG x = outer.right - 1; x > outer.left; --x) {
            if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                printf("%ld %ld\n", x - 4, y);
                return 0;
            }
        }
        return 1;
    }
    return 2;
}
