// The documents against the key list (keylist.h), which the controls panel
// and the F1 overlay show: README.md's input table, the manual page and the
// Windows README.txt (both written from their templates by keydocs) each
// name every command's keys, once, and no others; the manual page and the
// README give each command in the same words. Keys compare with case,
// blanks and the separators "/", "," and "or" set aside, so
// "Ctrl + Y or Ctrl+Shift+Z" names the row "Ctrl+Y / Ctrl+Shift+Z".
#include "keydocs.h"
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

std::string fileText(const std::string& relative)
{
    std::ifstream in(std::string(JOV_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesIn(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesOf(const std::string& relative)
{
    return linesIn(fileText(relative));
}

// A document as keydocs writes it from its template.
std::vector<std::string> written(const std::string& templatePath, const std::string& entries)
{
    std::string out;
    EXPECT_TRUE(keydocs::fillTemplate(fileText(templatePath), entries, "1.2.3", out))
        << templatePath << " has no line " << keydocs::kKeysMarker;
    return linesIn(out);
}

std::vector<std::string> manualPage()
{
    return written("packaging/linux/brisoka-level-ed.1.in", keydocs::manualEntries());
}

std::vector<std::string> windowsReadme()
{
    return written("packaging/windows/README.txt.in", keydocs::readmeRows());
}

// Words separated by single blanks.
std::string collapsed(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// A line of roff text as it reads: font changes and the zero-width mark
// dropped, escaped characters as themselves.
std::string roffRead(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        if (next == 'f' && i + 1 < line.size())
            ++i;
        else if (next == '-')
            out += '-';
        else if (next == 'e')
            out += '\\';
        else if (next != '&')
            out += next;
    }
    return out;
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

struct Entry {
    std::string keys;
    std::string text;
};

// Each .TP of the KEYS section: its tag line without the macro, and the
// text lines up to the next request, as they read.
std::vector<Entry> manualEntries(const std::vector<std::string>& lines)
{
    std::vector<Entry> entries;
    auto it = std::find(lines.begin(), lines.end(), ".SH KEYS");
    for (; it != lines.end() && it + 1 != lines.end() && !startsWith(it[1], ".SH "); ++it) {
        if (*it != ".TP")
            continue;
        const std::string& tag = it[1];
        Entry entry{collapsed(roffRead(startsWith(tag, ".") ? tag.substr(std::min(tag.size(), tag.find(' '))) : tag)),
                    ""};
        for (auto line = it + 2; line != lines.end() && !startsWith(*line, ".") && !startsWith(*line, "'"); ++line)
            entry.text += " " + roffRead(*line);
        entry.text = collapsed(entry.text);
        entries.push_back(entry);
    }
    return entries;
}

// In README.txt, the paragraph after the line starting "Keys": each line
// indented two blanks starts a row, its keys ending at the next two blanks
// and its text after them; lines indented further go on the row's text.
std::vector<Entry> windowsEntries(const std::vector<std::string>& lines)
{
    std::vector<Entry> entries;
    auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return startsWith(l, "Keys"); });
    if (it == lines.end())
        return entries;
    ++it;
    while (it != lines.end() && (it->empty() || *it == "\r"))
        ++it;
    for (; it != lines.end() && !it->empty() && *it != "\r"; ++it) {
        if (startsWith(*it, "  ") && it->size() > 2 && (*it)[2] != ' ') {
            const size_t end = it->find("  ", 2);
            entries.push_back({it->substr(2, end - 2), end == std::string::npos ? "" : it->substr(end)});
        } else if (!entries.empty())
            entries.back().text += " " + *it;
    }
    for (Entry& entry : entries)
        entry.text = collapsed(entry.text);
    return entries;
}

std::vector<std::string> keysOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> keys;
    for (const Entry& entry : entries)
        keys.push_back(entry.keys);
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
    const std::vector<Entry> entries = manualEntries(manualPage());
    ASSERT_FALSE(entries.empty()) << "the manual page has no KEYS section";
    expectListsEveryCommand("The manual page", keysOf(entries));
}

TEST(KeyDocs, WindowsReadme)
{
    const std::vector<Entry> entries = windowsEntries(windowsReadme());
    ASSERT_FALSE(entries.empty()) << "README.txt has no key list";
    expectListsEveryCommand("The Windows README.txt", keysOf(entries));
}

// Row by row, the same keys and the same words, which are the list's own:
// the manual's bold marks and line breaks, and the README's columns, aside.
TEST(KeyDocs, ManualPageAndWindowsReadmeGiveEachCommandInTheSameWords)
{
    const std::vector<Entry> manual = manualEntries(manualPage());
    const std::vector<Entry> readme = windowsEntries(windowsReadme());
    ASSERT_EQ(manual.size(), kKeyCommandCount);
    ASSERT_EQ(readme.size(), kKeyCommandCount);
    for (size_t n = 0; n < kKeyCommandCount; ++n) {
        std::string words = kKeyCommands[n].text;
        words.erase(std::remove(words.begin(), words.end(), '`'), words.end());
        EXPECT_EQ(manual[n].keys, kKeyCommands[n].keys);
        EXPECT_EQ(readme[n].keys, kKeyCommands[n].keys);
        EXPECT_EQ(manual[n].text, collapsed(words)) << kKeyCommands[n].keys;
        EXPECT_EQ(readme[n].text, manual[n].text) << kKeyCommands[n].keys;
    }
}

// The templates' other parts come through: the version, and every line
// around the list.
TEST(KeyDocs, TemplatesKeepWhatSurroundsTheList)
{
    std::string out;
    EXPECT_TRUE(keydocs::fillTemplate("a @PROJECT_VERSION@\n@KEY_LIST@\nb\n", "X\n", "1.2.3", out));
    EXPECT_EQ(out, "a 1.2.3\nX\nb\n");
    EXPECT_FALSE(keydocs::fillTemplate("a\nb @KEY_LIST@\n", "X\n", "1", out)) << "the marker stands alone";
    const std::vector<std::string> page = manualPage();
    EXPECT_NE(std::find(page.begin(), page.end(), ".SH OPTIONS"), page.end());
    EXPECT_EQ(page[0].find(".TH BRISOKA-LEVEL-ED 1"), 0u);
    EXPECT_NE(page[0].find("Brisoka Level Ed 1.2.3"), std::string::npos);
}

}  // namespace
