// What the SDL backend asks its dialog program (jovdialogs) and what it
// answers. GTK lives in that program only, so the editor never loads it and
// gets its memory back when a dialog closes.
//
// Both directions are a run of fields, each its length in decimal, a line
// feed and that many bytes, so texts may hold any byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
namespace dialogs {

enum class Kind : uint32_t { Open = 1, Save = 2, Message = 3 };

struct Request {
    Kind kind = Kind::Message;
    uint64_t owner = 0;  // the owner's X window, 0 for none
    // File dialogs.
    std::string title;
    std::string filter;  // pairs of NUL-ended texts, ended by one more NUL
    uint32_t filterIndex = 0;
    std::string file;  // the initial name
    std::string initialDir;
    uint32_t flags = 0;
    std::string defExt;
    // Message boxes.
    std::string text;
    std::string caption;
    uint32_t type = 0;
};

// The program's exit status when it answered, and when GTK could not start.
constexpr int kAnswered = 0;
constexpr int kNoGtk = 3;

void putField(std::string& out, const std::string& field);
// Takes the next field from the front of in; false when in does not start
// with a whole field.
bool takeField(std::string& in, std::string& field);

std::string encode(const Request& request);
// False when the text is not a whole request.
bool decode(std::string text, Request& request);

}  // namespace dialogs
}  // namespace plat
