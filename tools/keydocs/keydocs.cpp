#include "keydocs.h"

#include "keylist.h"

#include <sstream>
#include <vector>

namespace keydocs {
namespace {

// A text as roff reads it: a minus is "\-", and no line starts with a dot
// or an apostrophe, which would make it a request.
std::string roffEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The paragraph in lines of at most width columns (a longer word stands
// alone).
std::vector<std::string> wrapped(const std::string& text, size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : wordsOf(text)) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The text without its marks.
std::string plain(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '`')
            out += c;
    return out;
}

// The marked spans in bold, the rest escaped.
std::string roffText(const std::string& text)
{
    std::string out;
    bool bold = false;
    for (char c : text) {
        if (c == '`') {
            out += bold ? "\\fR" : "\\fB";
            bold = !bold;
        } else
            out += roffEscaped(std::string(1, c));
    }
    return out;
}

}  // namespace

std::string manualEntries()
{
    std::string out;
    for (const KeyCommand& command : kKeyCommands) {
        out += ".TP\n.B " + roffEscaped(command.keys) + "\n";
        for (const std::string& line : wrapped(roffText(command.text), 78))
            out += (line[0] == '.' || line[0] == '\'' ? "\\&" : "") + line + "\n";
    }
    return out;
}

std::string readmeRows()
{
    constexpr size_t kIndent = 2;
    constexpr size_t kTextColumn = 29;
    constexpr size_t kWidth = 78;
    std::string out;
    for (const KeyCommand& command : kKeyCommands) {
        std::string keys = std::string(kIndent, ' ') + command.keys;
        const std::vector<std::string> lines = wrapped(plain(command.text), kWidth - kTextColumn);
        for (size_t n = 0; n < lines.size(); ++n) {
            std::string head = n == 0 ? keys : "";
            // Keys that fill their column get a line of their own.
            if (n == 0 && head.size() + 2 > kTextColumn) {
                out += head + "\n";
                head.clear();
            }
            out += head + std::string(kTextColumn - head.size(), ' ') + lines[n] + "\n";
        }
    }
    return out;
}

bool fillTemplate(const std::string& in, const std::string& entries, const std::string& version, std::string& out)
{
    std::istringstream lines(in);
    bool placed = false;
    out.clear();
    for (std::string line; std::getline(lines, line);) {
        if (line == kKeysMarker) {
            out += entries;
            placed = true;
            continue;
        }
        for (size_t at; (at = line.find("@PROJECT_VERSION@")) != std::string::npos;)
            line.replace(at, 17, version);
        out += line + "\n";
    }
    return placed;
}

}  // namespace keydocs
