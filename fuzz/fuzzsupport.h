// Shared by the fuzz targets: the input as a file the loaders can open, and
// the check every loaded picture must pass.
#pragma once

#include "jovimage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// An anonymous in-memory file, rewritten for every input and opened by its
// /proc path, so nothing touches the disk.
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

// A load that reported success must have made a picture within the limits;
// every byte of it is read so that the sanitizers check the whole buffer.
inline void checkLoadedPicture(const Image& image)
{
    const int32_t width = image.getWidth();
    const int32_t height = image.getHeight();
    const int32_t channels = image.getChannels();
    if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide
        || (channels != 3 && channels != 4) || image.getPitch() < width * channels)
        std::abort();
    unsigned sum = 0;
    for (int32_t n = 0; n < height; ++n) {
        const uint8_t* line = image.getLinePtr(n);
        for (int32_t i = 0; i < image.getPitch(); ++i)
            sum += line[i];
    }
    // Keeps the reads from being optimised away.
    asm volatile("" : : "r"(sum));
}
