// The UTF-8 decoder: the well-formed forms of one to four bytes at their
// bounds, and every kind of ill-formed input read as U+FFFD, one for each
// maximal subpart.
#include "jovutf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char32_t R = utf8::kReplacement;

// The input is a std::string rather than a C string, so a case can hold a zero byte and carries
// its exact length.
struct Case {
    const char* what;
    std::string bytes;
    std::u32string codes;
};

// E2 80 cut short is one subpart and gives one R; E0 80 AF gives three, since 80 cannot follow E0.
// The last row splits into 61, F1 80 80, E1 80, C2, 62, 80, 63, 80, BF, 64. Some letters are
// written as \x41 or \x62 because a hex escape would swallow a hex digit that follows it.
const Case kCases[] = {
    {"empty", "", U""},
    {"one byte", "A~\x7F", {0x41, 0x7E, 0x7F}},
    {"a zero byte is a code point", std::string("a\0b", 3), {0x61, 0, 0x62}},
    {"two bytes, lowest", "\xC2\x80", {0x80}},
    {"two bytes", "\xC3\xA9", {0xE9}},
    {"two bytes, highest", "\xDF\xBF", {0x7FF}},
    {"three bytes, lowest", "\xE0\xA0\x80", {0x800}},
    {"three bytes: the ellipsis", "\xE2\x80\xA6", {0x2026}},
    {"three bytes, below the surrogates", "\xED\x9F\xBF", {0xD7FF}},
    {"three bytes, above the surrogates", "\xEE\x80\x80", {0xE000}},
    {"three bytes, highest", "\xEF\xBF\xBF", {0xFFFF}},
    {"four bytes, lowest", "\xF0\x90\x80\x80", {0x10000}},
    {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
    {"four bytes, highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
    {"mixed", "my level \xC3\xA9", {'m', 'y', ' ', 'l', 'e', 'v', 'e', 'l', ' ', 0xE9}},
    {"overlong two bytes", "\xC0\xAF", {R, R}},
    {"overlong two bytes, highest", "\xC1\xBF", {R, R}},
    {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
    {"overlong three bytes, highest", "\xE0\x9F\xBF", {R, R, R}},
    {"overlong four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
    {"overlong four bytes, highest", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
    {"surrogate, lowest", "\xED\xA0\x80", {R, R, R}},
    {"surrogate, highest", "\xED\xBF\xBF", {R, R, R}},
    {"above U+10FFFF after F4", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"F5 starts nothing", "\xF5\x80\x80\x80", {R, R, R, R}},
    {"five-byte form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
    {"FE and FF", "\xFE\xFF", {R, R}},
    {"truncated two bytes", "\xC3", {R}},
    {"truncated three bytes", "\xE2\x80", {R}},
    {"truncated four bytes", "\xF0\x9F\x98", {R}},
    {"truncated, then ASCII", "\xE2\x80\x41", {R, 'A'}},
    {"truncated, then a whole sequence", "\xF0\x9F\x98\xE2\x80\xA6", {R, 0x2026}},
    {"a lead after a lead", "\xC3\xC3\xA9", {R, 0xE9}},
    {"stray continuation", "\x80", {R}},
    {"stray continuations between letters", "a\x80\xBF\x62", {'a', R, R, 'b'}},
    {"one continuation too many", "\xC3\xA9\xA9", {0xE9, R}},
    {"ill-formed parts between letters",
     "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     {0x61, R, R, R, 0x62, R, 0x63, R, R, 0x64}},
};

TEST(Utf8, DecodesEachCaseToItsCodePoints)
{
    for (const Case& c : kCases)
        EXPECT_EQ(utf8::decode(c.bytes.data(), c.bytes.size()), c.codes) << c.what;
}

// next() steps one code point at a time, never past the end.
TEST(Utf8, NextStepsThroughEveryCaseAsDecodeDoes)
{
    for (const Case& c : kCases) {
        std::u32string codes;
        size_t pos = 0;
        while (pos < c.bytes.size()) {
            const size_t before = pos;
            codes.push_back(utf8::next(c.bytes.data(), c.bytes.size(), pos));
            // next() must move pos on for ill-formed input too. The check is fatal because the
            // loop would otherwise not end.
            ASSERT_GT(pos, before) << c.what;
            ASSERT_LE(pos - before, 4u) << c.what;
        }
        // A truncated sequence at the end must stop exactly at the size, not where its lead byte
        // says the sequence would finish.
        EXPECT_EQ(pos, c.bytes.size()) << c.what;
        EXPECT_EQ(codes, c.codes) << c.what;
    }
}

// Repaired text is well-formed: the same code points, each replacement as
// its three bytes; well-formed text comes back byte for byte.
TEST(Utf8, RepairedTextIsWellFormedAndKeepsWhatWas)
{
    for (const Case& c : kCases) {
        const std::string fixed = utf8::repaired(c.bytes.data(), c.bytes.size());
        // The replacement's bytes EF BF BD are themselves well-formed and decode to U+FFFD, so the
        // repaired text decodes to the same code points as the damaged one.
        EXPECT_EQ(utf8::decode(fixed.data(), fixed.size()), c.codes) << c.what;
        // No well-formed row holds U+FFFD itself, so finding R among the expected codes marks a
        // row as ill-formed.
        if (c.codes.find(R) == std::u32string::npos)
            EXPECT_EQ(fixed, c.bytes) << c.what;
        else
            EXPECT_NE(fixed.find("\xEF\xBF\xBD"), std::string::npos) << c.what;
    }
    EXPECT_EQ(utf8::repaired("a\xFF\x62", 3), "a\xEF\xBF\xBD\x62");
}

TEST(Utf8, AppendWritesNoSurrogateAndNothingAboveTheLastCodePoint)
{
    // D800 and DFFF are the bounds of the surrogates, and 0x110000 is the first value above the
    // last code point. All of these must come out as the replacement's three bytes.
    struct Encoded {
        char32_t code;
        const char* bytes;
    } cases[] = {
        {0x24, "\x24"},           {0xA2, "\xC2\xA2"},       {0x20AC, "\xE2\x82\xAC"},   {0x10348, "\xF0\x90\x8D\x88"},
        {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"}, {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Encoded& c : cases) {
        // The leading x shows that append() adds to the string and does not replace what it holds.
        std::string out = "x";
        utf8::append(out, c.code);
        EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << uint32_t(c.code);
    }
}

}  // namespace
