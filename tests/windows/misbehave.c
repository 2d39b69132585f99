/* What winrun.exe must never pass as success:
 *
 *   misbehave.exe crash     dereferences a null pointer
 *   misbehave.exe abort     calls abort()
 *   misbehave.exe hang      never ends
 *   misbehave.exe exit N    ends with exit code N (N may exceed 255)
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "crash") == 0) {
        volatile int* nowhere = NULL;
        *nowhere = 1;
        return 0;
    }
    if (argc >= 2 && strcmp(argv[1], "abort") == 0)
        abort();
    if (argc >= 2 && strcmp(argv[1], "hang") == 0) {
        for (;;)
            Sleep(1000);
    }
    if (argc >= 3 && strcmp(argv[1], "exit") == 0)
        ExitProcess((UINT)strtoul(argv[2], NULL, 0));
    fputs("usage: misbehave.exe crash|abort|hang|exit N\n", stderr);
    return 2;
}
