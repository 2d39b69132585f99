// File dialogs and message boxes answered from a queue, and recorded.
#include "../../common/dialogpaths.h"
#include "testing_internal.h"

#include <deque>
#include <optional>

#include <sys/stat.h>

namespace headless {
namespace {

std::deque<std::optional<std::string>> gAnswers;  // nullopt: cancel
std::vector<DialogRecord> gDialogs;
std::deque<bool> gReplaceAnswers;
std::vector<std::string> gReplaceQuestions;
std::vector<MessageBoxRecord> gMessageBoxes;
std::deque<int> gBoxAnswers;

// Any path that stat can reach counts, a directory included; any error counts as not existing.
bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool replaceConfirmed(const std::string& path)
{
    // Recorded before the answer is looked up, so a question answered by the default yes is in the
    // list as well.
    gReplaceQuestions.push_back(path);
    if (gReplaceAnswers.empty())
        return true;
    const bool replace = gReplaceAnswers.front();
    gReplaceAnswers.pop_front();
    return replace;
}

// The filter is a run of zero-terminated strings closed by an empty one. For Text, *.txt and the
// empty end, the pointer first moves 5 bytes, 4 letters and the zero, and the result has two
// parts.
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
    // Recorded once, before any answer is taken, so a cancelled dialog is listed and a refused
    // replacement adds no second record.
    gDialogs.push_back(record);

    while (!gAnswers.empty()) {
        std::optional<std::string> answer = gAnswers.front();
        gAnswers.pop_front();
        if (!answer)
            return false;
        // The extension is added before the existence test, so the test and the question concern
        // the name that is handed back.
        const std::string path = plat::detail::withDefaultExtension(dialog, *answer);
        if (save && (dialog.flags & plat::kDlgOverwritePrompt) && fileExists(path) && !replaceConfirmed(path))
            continue;  // back in the dialog
        return plat::detail::handBackPath(dialog, path);
    }
    // No answer was queued, or a refused replacement used up the last one: the dialog is
    // cancelled.
    return false;
}

void messageBox(plat::NativeWindow* owner, const char* text, const char* caption, unsigned type, int& answer)
{
    MessageBoxRecord record;
    record.ownerSet = owner != nullptr;
    record.text = text ? text : "";
    record.caption = caption ? caption : "";
    record.type = type;
    gMessageBoxes.push_back(record);
    // With nothing queued, answer keeps the value the caller put in it.
    if (!gBoxAnswers.empty()) {
        answer = gBoxAnswers.front();
        gBoxAnswers.pop_front();
    }
}

// The constructor of gInstall sets the hooks during static initialisation, so linking this code is
// enough to turn the controls on.
struct Install {
    Install()
    {
        detail::gHooks.fileDialog = runDialog;
        detail::gHooks.messageBox = messageBox;
    }
} gInstall;

}  // namespace

void queueDialogChoice(const std::string& path)
{
    gAnswers.emplace_back(path);
}

void queueDialogCancel()
{
    gAnswers.emplace_back(std::nullopt);
}

// Refers to the live list: later dialogs add to it and a reset empties it, so copy what must last.
const std::vector<DialogRecord>& dialogs()
{
    return gDialogs;
}

void queueReplaceAnswer(bool replace)
{
    gReplaceAnswers.push_back(replace);
}

const std::vector<std::string>& replaceQuestions()
{
    return gReplaceQuestions;
}

const std::vector<MessageBoxRecord>& messageBoxes()
{
    return gMessageBoxes;
}

void queueMessageBoxAnswer(int button)
{
    gBoxAnswers.push_back(button);
}

namespace detail {

// Empties answers and records, but leaves the hooks installed, so dialogs are still recorded after
// a reset.
void resetDialogs()
{
    gAnswers.clear();
    gDialogs.clear();
    gReplaceAnswers.clear();
    gReplaceQuestions.clear();
    gMessageBoxes.clear();
    gBoxAnswers.clear();
}

}  // namespace detail
}  // namespace headless
