// Reading a file whole for the loaders.
#include "jovimage_loaders.h"

#include <cstdio>
#include <new>

namespace loaders {

namespace {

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
    return length;
}

}  // namespace

bool readWholeFile(const char* path, FileBytes* bytes)
{
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return false;
    const long length = fileLength(file.get());
    if (length < 0 || length > kMaxFileBytes)
        return false;
    bytes->data.reset(new (std::nothrow) uint8_t[size_t(length)]);
    bytes->size = size_t(length);
    return bytes->data && std::fread(bytes->data.get(), 1, bytes->size, file.get()) == bytes->size;
}

}  // namespace loaders
