// Shared by the map fuzz targets, which load from a path: the input goes to
// an anonymous in-memory file, rewritten for every input and opened by its
// /proc path, so nothing touches the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const char* fuzzInputPath(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        std::perror("fuzz input file");
        std::abort();
    }
    for (size_t written = 0; written < size;) {
        const ssize_t n = pwrite(fd, data + written, size - written, off_t(written));
        if (n <= 0) {
            std::perror("fuzz input file");
            std::abort();
        }
        written += size_t(n);
    }
    return path.c_str();
}
