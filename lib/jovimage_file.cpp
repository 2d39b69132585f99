// Reading a file whole for the loaders, and the reasons they share.
#include "jovimage.h"
#include "jovimage_loaders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace loaders {

namespace {

// Lets every early return close the file; unique_ptr skips the deleter for null, so a failed fopen
// never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The file's length in bytes, or -1 when it cannot be told. The read
// position is back at the start afterwards.
long fileLength(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    // ftell also gives -1 on failure, so its result needs no test of its own.
    return length;
}

std::string systemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Why a file of no usable length was refused. A folder opens on some
// systems and tells an absurd length; reading from it says what it is.
std::string lengthRefusal(FILE* file, long length)
{
    // Cleared first, so that a nonzero errno comes from this read and not from an earlier call.
    // The read is only a probe: the caller gives up on the file afterwards.
    errno = 0;
    if (std::fgetc(file) == EOF && std::ferror(file) && errno != 0)
        return systemError("cannot read", errno);
    if (length < 0)
        return "cannot tell its length";
    return "longer than " + std::to_string(kMaxFileBytes) + " bytes";
}

std::string sideRefusal(const char* side, int64_t value)
{
    const std::string named = std::string(side) + " " + std::to_string(value);
    if (value <= 0)
        return named + " is not positive";
    return named + " over the " + std::to_string(Image::kMaxSide) + " cap";
}

}  // namespace

// On false, reason is set and bytes must not be used: its size may be set with no data or only
// part of it. An empty file succeeds with size 0, since a zero-length new is not null and fread
// returns the 0 asked for; the decoder then refuses it.
bool readWholeFile(const char* path, FileBytes* bytes, std::string& reason)
{
    if (!path) {
        reason = "no file name given";
        return false;
    }
    File file(std::fopen(path, "rb"));
    if (!file) {
        reason = systemError("cannot open", errno);
        return false;
    }
    const long length = fileLength(file.get());
    if (length < 0 || length > kMaxFileBytes) {
        reason = lengthRefusal(file.get(), length);
        return false;
    }
    bytes->data.reset(new (std::nothrow) uint8_t[size_t(length)]);
    bytes->size = size_t(length);
    if (!bytes->data) {
        reason = "out of memory for " + std::to_string(length) + " bytes";
        return false;
    }
    // A short read without an error leaves this 0, which tells a file that shrank after it was
    // measured from a failed read.
    errno = 0;
    if (std::fread(bytes->data.get(), 1, bytes->size, file.get()) != bytes->size) {
        reason = errno != 0 ? systemError("cannot read", errno) : "it ended while being read";
        return false;
    }
    return true;
}

std::string truncated(size_t have, size_t need)
{
    if (have == 0)
        return "empty file";
    return "truncated: " + std::to_string(have) + " of " + std::to_string(need) + " bytes";
}

// Takes 64 bits because a BMP height of -2147483648 is negated before it gets here. Width is
// tested first, so it alone is named when both are bad.
bool sidesFit(int64_t width, int64_t height, std::string& reason)
{
    if (width <= 0 || width > Image::kMaxSide)
        reason = sideRefusal("width", width);
    else if (height <= 0 || height > Image::kMaxSide)
        reason = sideRefusal("height", height);
    else
        return true;
    return false;
}

// Expects sides that sidesFit has passed; otherwise a refused size would be reported as lack of
// memory. The image's earlier picture is released even when this fails, as create starts with
// release.
bool createImage(Image& image, int32_t width, int32_t height, int32_t bitsPerPixel, std::string& reason)
{
    const int32_t channels = bitsPerPixel / 8;
    if (image.create(width, height, channels))
        return true;
    if (channels != 3 && channels != 4)
        reason = std::to_string(bitsPerPixel) + (bitsPerPixel == 1 ? " bit" : " bits") + " a pixel, not 24 or 32";
    else
        reason = "out of memory for a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
    return false;
}

}  // namespace loaders
