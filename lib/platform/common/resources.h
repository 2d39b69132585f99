// The registry of bitmap resources compiled into the executable (see the
// CMake function jov_add_bitmap_resources, whose generated source includes
// this header and nothing else of the platform layer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {
namespace detail {

// Called before main for each resource; the bytes stay where they are.
void registerBitmapResource(uint16_t id, const unsigned char* data, size_t size);

struct ResourceBytes {
    const unsigned char* data;
    size_t size;
};
// The bytes registered under id; data null when there are none.
ResourceBytes findBitmapResource(uint16_t id);

}  // namespace detail
}  // namespace plat
