/*
 * Keeps a table from id to bitmap bytes, built on first use so that registration can run before
 * main; registering an id again replaces its entry.
 */
#include "resources.h"

#include <map>

namespace plat {
namespace detail {
namespace {

std::map<uint16_t, ResourceBytes>& resources()
{
    static std::map<uint16_t, ResourceBytes> table;
    return table;
}

}  // namespace

void registerBitmapResource(uint16_t id, const unsigned char* data, size_t size)
{
    resources()[id] = ResourceBytes{data, size};
}

ResourceBytes findBitmapResource(uint16_t id)
{
    const auto found = resources().find(id);
    return found == resources().end() ? ResourceBytes{nullptr, 0} : found->second;
}

}  // namespace detail
}  // namespace plat
