// File dialogs and message boxes: answered from a queue, recorded for tests.
#include "headless_internal.h"
#include "../common/dialogpaths.h"

#include <deque>
#include <optional>

namespace headless {
namespace {

// Both kinds of file dialog pass through runDialog, which logs the request in gDialogs and then
// takes the oldest entry of gAnswers, so a test queues its answers before the dialog opens.
// Message boxes are only logged and leave that queue alone. All three containers keep their
// contents until resetDialogs.
std::deque<std::optional<std::string>> gAnswers;  // nullopt: cancel
std::vector<DialogRecord> gDialogs;
std::vector<MessageBoxRecord> gMessageBoxes;

// The filter is a run of null-terminated strings closed by an empty one: "Text\0*.txt\0\0" gives
// "Text" and "*.txt". Without the closing empty string the loop would read past the end.
std::vector<std::string> splitFilter(const char* filter)
{
    std::vector<std::string> parts;
    if (!filter)
        return parts;
    while (*filter) {
        parts.emplace_back(filter);
        filter += parts.back().size() + 1;
    }
    return parts;
}

bool runDialog(plat::FileDialog& dialog, bool save)
{
    DialogRecord record;
    record.save = save;
    record.ownerSet = dialog.owner != nullptr;
    record.filter = splitFilter(dialog.filter);
    record.filterIndex = dialog.filterIndex;
    record.initialFile = dialog.file ? dialog.file : "";
    record.maxFile = dialog.maxFile;
    record.initialDir = dialog.initialDir ? dialog.initialDir : "";
    record.title = dialog.title ? dialog.title : "";
    record.flags = dialog.flags;
    record.defExt = dialog.defExt ? dialog.defExt : "";
    // Recorded before the answer is looked at, so cancelled dialogs are listed too.
    gDialogs.push_back(record);

    if (gAnswers.empty())
        return false;
    std::optional<std::string> answer = gAnswers.front();
    // Removed before the cancel check, so a cancel uses up its entry as well.
    gAnswers.pop_front();
    if (!answer)
        return false;
    return plat::detail::handBackPath(dialog, plat::detail::withDefaultExtension(dialog, *answer));
}

}  // namespace

void queueDialogChoice(const std::string& path)
{
    gAnswers.emplace_back(path);
}

void queueDialogCancel()
{
    gAnswers.emplace_back(std::nullopt);
}

// The reference is to the live list: a later dialog may move its elements, and a reset empties it.
const std::vector<DialogRecord>& dialogs()
{
    return gDialogs;
}

const std::vector<MessageBoxRecord>& messageBoxes()
{
    return gMessageBoxes;
}

namespace detail {

void resetDialogs()
{
    gAnswers.clear();
    gDialogs.clear();
    gMessageBoxes.clear();
}

}  // namespace detail
}  // namespace headless

namespace plat {

bool getOpenFileName(FileDialog& dialog)
{
    return headless::runDialog(dialog, false);
}

bool getSaveFileName(FileDialog& dialog)
{
    return headless::runDialog(dialog, true);
}

int messageBox(NativeWindow* owner, const char* text, const char* caption, unsigned type)
{
    headless::MessageBoxRecord record;
    record.ownerSet = owner != nullptr;
    record.text = text ? text : "";
    record.caption = caption ? caption : "";
    record.type = type;
    headless::gMessageBoxes.push_back(record);
    return kIdOk;
}

}  // namespace plat
