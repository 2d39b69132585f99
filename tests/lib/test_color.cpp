// Colour values and their packed form, and the rectangle constructor.
#include "jovimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(Color, EveryByteSurvivesTheRoundTrip)
{
    for (int32_t v = 0; v < 256; ++v) {
        const uint8_t b = uint8_t(v);
        // Multiplying by 0x01010101 repeats the byte in all four positions, so v = 51 gives
        // 0x33333333 and one comparison covers every component.
        const uint32_t expected = uint32_t(v) * 0x01010101u;
        EXPECT_EQ(Color(b, b, b, b).pack(), expected) << v;
        // The conversion is the same float as a division in float.
        EXPECT_EQ(Color(b, 0, 0, 0).r, float(v) / 255.0f) << v;
    }
}

TEST(Color, ComponentsInOrder)
{
    // Four different values make a swapped pair of components show. In the packed form red is the
    // highest byte and alpha the lowest: 255, 0, 128, 51 are FF 00 80 33.
    const Color c(255, 0, 128, 51);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, float(128.0 / 255.0));
    EXPECT_EQ(c.a, 0.2f);
    EXPECT_EQ(c.pack(), 0xFF008033u);
    EXPECT_EQ(Color(255, 0, 128, 255).pack(), 0xFF0080FFu);
}

TEST(Color, SetReplacesEveryComponent)
{
    Color c(1, 2, 3, 4);
    c.set(255, 0, 128, 255);
    EXPECT_EQ(c.pack(), 0xFF0080FFu);
    c.set(0, 0, 0, 0);
    EXPECT_EQ(c.pack(), 0u);
}

TEST(PackColor, TruncatesAndKeepsTheLowByte)
{
    // C++ leaves the conversion of a float outside the integer type's range undefined, so the rows
    // with huge values, infinity and NaN pin down a result that a bare cast would not promise.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float r, g, b, a;
        uint32_t expected;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 0x7F7F7F7Fu},  // 127.5 truncates to 127
        {1, 0, 0, 1, 0xFF0000FFu},
        {0.999f, 0, 0, 0, 0xFE000000u},  // 254.745... truncates to 254
        {1.5f, 0, 0, 0, 0x7E000000u},    // 382.5 -> 382, low byte 126
        {0, 1, 0, 0, 0x00FF0000u},
        {0, 0, 1, 0, 0x0000FF00u},
        {0, 0, 0, 1, 0x000000FFu},
        {-0.002f, 0, 0, 0, 0x00000000u},  // -0.51 truncates toward zero
        {-1.5f, 0, 0, 0, 0x82000000u},    // -382, low byte 0x82
        {2.0f, 0, 0, 0, 0xFE000000u},     // 510
        // Out of any integer range: the low byte of the exact truncation is 0.
        {1e30f, 0, 0, 0, 0u},
        {-1e30f, 0, 0, 0, 0u},
        {inf, 0, 0, 0, 0u},
        {nan, 0, 0, 0, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packColor(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

TEST(PackColor, AgreesWithColorPack)
{
    // Steps of 17 reach both ends, since 15 x 17 = 255. The components differ within a step: v =
    // 17 gives 17, 238, 8 and 75.
    for (int32_t v = 0; v < 256; v += 17) {
        const Color c(uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v ^ 0x5A));
        EXPECT_EQ(packColor(c.r, c.g, c.b, c.a), c.pack()) << v;
    }
}

TEST(RectValue, ConstructorStoresItsArgumentsInOrder)
{
    // The extreme values also show that nothing is reordered or clamped: bottom stays below top.
    const Rect r(-1, 2, INT32_MAX, INT32_MIN);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, INT32_MAX);
    EXPECT_EQ(r.bottom, INT32_MIN);
    const Rect empty;
    EXPECT_EQ(empty.left, 0);
    EXPECT_EQ(empty.right, 0);
}
