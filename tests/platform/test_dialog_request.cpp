// What the SDL backend sends its dialog program: every field comes back as
// it went, whatever bytes it holds, and anything but a whole request is
// refused.
#include "platform/sdl/dialog_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::dialogs::Kind;
using plat::dialogs::Request;

namespace {

// Round-trips dialog requests through encode and decode, then feeds decode damaged variants that
// it has to reject. On the wire a field is its decimal byte count, a newline and the raw bytes,
// and twelve such fields in fixed order make a request. One test compares field by field, one
// builds bad input by swapping or cutting fields, and one drives putField and takeField directly
// on a reply.
Request fileRequest()
{
    Request request;
    request.kind = Kind::Save;
    request.owner = 0x3a00007;
    request.title = "Save Brisoka Map";
    // The explicit length of 24 keeps the embedded zeros and both closing ones; built from the
    // bare literal, the string would stop after "BrisokaMap".
    request.filter = std::string("BrisokaMap\0*.bkm\0Any\0*\0\0", 24);
    request.filterIndex = 2;
    request.file = "maps/level 1\n\xc3\xa9.bkm";
    request.initialDir = "/tmp/\"quoted\"";
    request.flags = 0x1802;
    request.defExt = "bkm";
    return request;
}

}  // namespace

TEST(DialogRequest, EveryFieldComesBackAsItWent)
{
    Request message;
    message.kind = Kind::Message;
    message.owner = UINT64_MAX;
    // The middle line looks like a length prefix, so this survives only if the reader takes fields
    // by byte count and does not search for newlines.
    message.text = "Line one\n12\nnot a length";
    message.caption = "";
    message.type = 0x33;

    for (const Request& sent : {fileRequest(), message}) {
        Request read;
        // Asserted, because after a failed decode the comparisons below would say nothing about
        // the encoding.
        ASSERT_TRUE(plat::dialogs::decode(plat::dialogs::encode(sent), read));
        EXPECT_EQ(read.kind, sent.kind);
        EXPECT_EQ(read.owner, sent.owner);
        EXPECT_EQ(read.title, sent.title);
        EXPECT_EQ(read.filter, sent.filter);
        EXPECT_EQ(read.filterIndex, sent.filterIndex);
        EXPECT_EQ(read.file, sent.file);
        EXPECT_EQ(read.initialDir, sent.initialDir);
        EXPECT_EQ(read.flags, sent.flags);
        EXPECT_EQ(read.defExt, sent.defExt);
        EXPECT_EQ(read.text, sent.text);
        EXPECT_EQ(read.caption, sent.caption);
        EXPECT_EQ(read.type, sent.type);
    }
}

// The twelve fields of a request in order, with one of them replaced.
std::string requestWith(size_t index, const std::string& value)
{
    // Order: kind, owner, title, filter, filter index, file, initial folder, flags, default
    // extension, text, caption, type. The index given must be below 12.
    std::vector<std::string> fields = {"3",    "0",       "", std::string(1, '\0'), "0", "", "", "0", "",
                                       "text", "caption", "0"};
    fields[index] = value;
    std::string text;
    for (const std::string& field : fields)
        plat::dialogs::putField(text, field);
    return text;
}

TEST(DialogRequest, AnythingButAWholeRequestIsRefused)
{
    Request read;
    ASSERT_TRUE(plat::dialogs::decode(requestWith(9, "text"), read));  // the fixture itself is whole

    // Its last field is a number, so the last newline in it ends that field's length; cutting one
    // byte before that newline also drops a one-digit length. Appending "1\nx" instead adds a
    // well-formed thirteenth field.
    const std::string whole = plat::dialogs::encode(fileRequest());
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut in the last field", whole.substr(0, whole.size() - 1)},
        {"cut before the last field", whole.substr(0, whole.rfind("\n") - 1)},
        {"a byte too many", whole + "x"},
        {"a field too many", whole + "1\nx"},
        {"kind 0", requestWith(0, "0")},
        {"kind 4", requestWith(0, "4")},
        {"a filter index past 32 bits", requestWith(4, "4294967296")},
        {"flags not a number", requestWith(7, "0x1802")},
        {"a negative type", requestWith(11, "-1")},
        {"an empty number", requestWith(1, "")},
        {"an owner past 64 bits", requestWith(1, "18446744073709551616")},
        {"a length past the end", "99999\nabc"},
        {"a length past 64 bits", "99999999999999999999999\nabc"},
        {"a length that is not a number", "1x\na"},
        {"a negative length", "-1\na"},
        {"no length", "\nabc"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(plat::dialogs::decode(c.text, read)) << c.what;
}

TEST(DialogRequest, AFieldIsTakenFromTheFrontOnlyWhenWhole)
{
    std::string reply;
    plat::dialogs::putField(reply, "/maps/a.bkm");
    plat::dialogs::putField(reply, "");
    std::string field;
    ASSERT_TRUE(plat::dialogs::takeField(reply, field));
    EXPECT_EQ(field, "/maps/a.bkm");
    ASSERT_TRUE(plat::dialogs::takeField(reply, field));
    EXPECT_EQ(field, "");
    EXPECT_TRUE(reply.empty());
    // Announces five bytes but holds three.
    std::string cut = "5\nabc";
    EXPECT_FALSE(plat::dialogs::takeField(cut, field));
    EXPECT_EQ(cut, "5\nabc");  // left as it was
}
