/* Runs a program under Windows (Wine) and passes on its real exit code:
 *
 *   winrun.exe [--timeout SECONDS] PROGRAM [ARGS...]
 *
 * A process that crashed ends with an exception code (0xC0000005, ...)
 * that does not fit the 8 bits a POSIX caller sees, and may even read as 0
 * there: such a code, like a time-out, becomes 255 with a line on standard
 * error saying what happened. Standard input, output and error are the
 * runner's own.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* Appends one argument to the command line, quoted so that the program's
 * start-up code splits it back out unchanged. */
static void appendArgument(wchar_t* line, size_t size, const wchar_t* argument)
{
    size_t length = wcslen(line);
    if (length > 0 && length + 1 < size)
        line[length++] = L' ';
    if (*argument && !wcspbrk(argument, L" \t\"")) {
        while (*argument && length + 1 < size)
            line[length++] = *argument++;
        line[length] = 0;
        return;
    }
    if (length + 1 < size)
        line[length++] = L'"';
    for (;;) {
        size_t backslashes = 0;
        while (*argument == L'\\') {
            ++argument;
            ++backslashes;
        }
        if (!*argument) {
            for (size_t i = 0; i < backslashes * 2 && length + 1 < size; ++i)
                line[length++] = L'\\';
            break;
        }
        if (*argument == L'"')
            backslashes = backslashes * 2 + 1;
        for (size_t i = 0; i < backslashes && length + 1 < size; ++i)
            line[length++] = L'\\';
        if (length + 1 < size)
            line[length++] = *argument++;
    }
    if (length + 1 < size)
        line[length++] = L'"';
    line[length] = 0;
}

int wmain(int argc, wchar_t** argv)
{
    int first = 1;
    DWORD timeoutMs = INFINITE;
    if (argc > 2 && wcscmp(argv[1], L"--timeout") == 0) {
        timeoutMs = (DWORD)(wcstoul(argv[2], NULL, 10) * 1000u);
        first = 3;
    }
    if (first >= argc) {
        fputs("usage: winrun.exe [--timeout SECONDS] PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    static wchar_t line[32768];
    line[0] = 0;
    for (int i = first; i < argc; ++i)
        appendArgument(line, sizeof line / sizeof line[0], argv[i]);

    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    /* Under a busy wineserver a start now and then fails with
       ERROR_INTERNAL_ERROR before the program runs at all: that start is
       tried again, a few times; any other failure ends the run. */
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 1; attempt <= 5 && !started; ++attempt) {
        started = CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process);
        error = started ? 0 : GetLastError();
        if (!started && error != ERROR_INTERNAL_ERROR)
            break;
        if (!started) {
            fwprintf(stderr, L"winrun: %ls did not start (error %lu), trying again\n", argv[first], error);
            Sleep(200u * (DWORD)attempt);
        }
    }
    if (!started) {
        fwprintf(stderr, L"winrun: cannot start %ls (error %lu)\n", argv[first], error);
        return 255;
    }
    CloseHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 255);
        WaitForSingleObject(process.hProcess, 5000);
        fwprintf(stderr, L"winrun: %ls did not end within %lu s; stopped\n", argv[first], timeoutMs / 1000u);
        CloseHandle(process.hProcess);
        return 255;
    }
    DWORD code = 255;
    if (!GetExitCodeProcess(process.hProcess, &code)) {
        fwprintf(stderr, L"winrun: no exit code for %ls (error %lu)\n", argv[first], GetLastError());
        code = 255;
    } else if (code > 255) {
        fwprintf(stderr, L"winrun: %ls ended with code 0x%08lX\n", argv[first], code);
        code = 255;
    }
    CloseHandle(process.hProcess);
    fflush(stdout);
    fflush(stderr);
    return (int)code;
}
