// The documents against the key list (keylist.h), which the controls panel
// and the F1 overlay show: README.md's input table, the manual page and the
// Windows README.txt (package-windows.sh) each name every command's keys,
// once, and no others. Keys compare with case, blanks and the separators
// "/", "," and "or" set aside, so "Ctrl + Y or Ctrl+Shift+Z" names the row
// "Ctrl+Y / Ctrl+Shift+Z".
#include "keylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string normalised(std::string keys)
{
    for (size_t at; (at = keys.find(" or ")) != std::string::npos;)
        keys.replace(at, 4, "/");
    std::string out;
    for (char c : keys) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u) || c == '"' || c == '\\' || c == '`')
            continue;
        out += c == ',' ? '/' : char(std::tolower(u));
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& relative)
{
    std::ifstream in(std::string(JOV_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in.good()) << "cannot read " << relative;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The first cell of each row of the table headed "| input | action |".
std::vector<std::string> readmeKeys(const std::vector<std::string>& lines)
{
    std::vector<std::string> keys;
    auto it = std::find(lines.begin(), lines.end(), "| input | action |");
    if (it == lines.end() || ++it == lines.end())
        return keys;
    for (++it; it != lines.end() && startsWith(*it, "|"); ++it)
        keys.push_back(it->substr(1, it->find('|', 1) - 1));
    return keys;
}

// The tag line after each .TP of the KEYS section, without its macro.
std::vector<std::string> manualKeys(const std::vector<std::string>& lines)
{
    std::vector<std::string> keys;
    auto it = std::find(lines.begin(), lines.end(), ".SH KEYS");
    for (; it != lines.end() && it + 1 != lines.end() && !startsWith(it[1], ".SH "); ++it) {
        if (*it != ".TP")
            continue;
        const std::string& tag = it[1];
        keys.push_back(startsWith(tag, ".") ? tag.substr(std::min(tag.size(), tag.find(' '))) : tag);
    }
    return keys;
}

// In the README.txt text of package-windows.sh, the paragraph after the line
// starting "Keys": each line indented two blanks starts a row, its keys
// ending at the next two blanks; lines indented further go on the row.
std::vector<std::string> windowsKeys(const std::vector<std::string>& lines)
{
    std::vector<std::string> keys;
    auto it = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("README.txt\" <<'TEXT'") != std::string::npos; });
    it = std::find_if(it, lines.end(), [](const std::string& l) { return startsWith(l, "Keys") || l == "TEXT"; });
    if (it == lines.end() || *it == "TEXT")
        return keys;
    ++it;
    while (it != lines.end() && it->empty())
        ++it;
    for (; it != lines.end() && !it->empty() && *it != "TEXT"; ++it)
        if (startsWith(*it, "  ") && it->size() > 2 && (*it)[2] != ' ')
            keys.push_back(it->substr(2, it->find("  ", 2) - 2));
    return keys;
}

// Every command of the list named once in the document, and nothing else.
void expectListsEveryCommand(const char* document, const std::vector<std::string>& named)
{
    std::vector<std::string> want, have;
    for (const KeyCommand& command : kKeyCommands)
        want.push_back(normalised(command.keys));
    for (const std::string& keys : named)
        have.push_back(normalised(keys));
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
    std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
    std::ostringstream report;
    for (const std::string& keys : missing)
        report << "\n  lacks " << keys;
    for (const std::string& keys : extra)
        report << "\n  lists " << keys << (std::count(want.begin(), want.end(), keys) ? " twice" : ", not a command");
    EXPECT_TRUE(missing.empty() && extra.empty()) << document << " and the key list differ:" << report.str();
}

TEST(KeyDocs, NormalisingSetsAsideCaseBlanksAndSeparators)
{
    EXPECT_EQ(normalised("Ctrl + Shift + Z"), normalised("Ctrl+Shift+Z"));
    EXPECT_EQ(normalised("Ctrl+Y or ctrl+shift+Z"), normalised("Ctrl+Y / Ctrl+Shift+Z"));
    EXPECT_EQ(normalised("Ctrl+Y \", \" Ctrl+Shift+Z"), normalised("Ctrl+Y / Ctrl+Shift+Z"));
    EXPECT_NE(normalised("Ctrl+Z"), normalised("Ctrl+Shift+Z"));
    EXPECT_NE(normalised("F"), normalised("F1"));
    EXPECT_NE(normalised("Space / Shift+Space"), normalised("Space"));
}

TEST(KeyDocs, TheListNamesEachCommandOnce)
{
    std::vector<std::string> keys;
    for (const KeyCommand& command : kKeyCommands) {
        EXPECT_STRNE(command.keys, "");
        EXPECT_STRNE(command.action, "");
        keys.push_back(normalised(command.keys));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(KeyDocs, ReadmeInputTable)
{
    const std::vector<std::string> keys = readmeKeys(linesOf("README.md"));
    ASSERT_FALSE(keys.empty()) << "README.md has no \"| input | action |\" table";
    expectListsEveryCommand("README.md's input table", keys);
}

TEST(KeyDocs, ManualPage)
{
    const std::vector<std::string> keys = manualKeys(linesOf("packaging/linux/brisoka-level-ed.1.in"));
    ASSERT_FALSE(keys.empty()) << "the manual page has no KEYS section";
    expectListsEveryCommand("The manual page", keys);
}

TEST(KeyDocs, WindowsReadme)
{
    const std::vector<std::string> keys = windowsKeys(linesOf("package-windows.sh"));
    ASSERT_FALSE(keys.empty()) << "package-windows.sh writes no key list into README.txt";
    expectListsEveryCommand("The Windows README.txt", keys);
}

}  // namespace
