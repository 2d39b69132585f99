// Colour values: bytes to float components and back.
#include "jovimage.h"

#include <cstdint>

namespace {

inline float byteToComponent(uint8_t value)
{
    return float(double(value) / 255.0);
}

// trunc(component * 255), low 8 bits. Beyond 2^60 every double is a
// multiple of 256, so its low byte is 0; NaN also gives 0. The test keeps
// the integer conversion defined.
inline uint32_t componentToByte(float component)
{
    const double scaled = double(component) * 255.0;
    if (!(scaled > -0x1p60 && scaled < 0x1p60))
        return 0;
    return uint32_t(uint64_t(int64_t(scaled)) & 0xFF);
}

}  // namespace

Color::Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    set(red, green, blue, alpha);
}

void Color::set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    r = byteToComponent(red);
    g = byteToComponent(green);
    b = byteToComponent(blue);
    a = byteToComponent(alpha);
}

uint32_t Color::pack() const
{
    return packColor(r, g, b, a);
}

uint32_t packColor(float r, float g, float b, float a)
{
    return componentToByte(r) << 24 | componentToByte(g) << 16 | componentToByte(b) << 8 | componentToByte(a);
}
