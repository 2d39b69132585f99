// jovdialogs: one file dialog or message box through GTK3, as the SDL
// backend asks for it on standard input; the answer goes to standard
// output (dialog_request.h). The program waits for it and draws nothing
// meanwhile, so the dialog is modal.
#include "../common/dialogpaths.h"
#include "dialog_request.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

bool startGtk()
{
    // Without a session the default settings backend floods standard
    // error with dconf warnings, and the accessibility bridge with D-Bus
    // ones; neither is of any use to a modal dialog.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    // Texts and number formats as the program has them, whatever the locale.
    gtk_disable_setlocale();
    if (gtk_init_check(nullptr, nullptr))
        return true;
    std::fputs("dialogs: GTK cannot start (no display?)\n", stderr);
    return false;
}

guint32 currentTime(GdkWindow* window)
{
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(window))
        return gdk_x11_get_server_time(window);
#endif
    (void)window;
    return GDK_CURRENT_TIME;
}

void focus(GtkWidget* widget)
{
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_focus(window, currentTime(window));
}

// Without a window manager nobody gives a new window the focus, and
// gtk_window_present is ignored after the first dialog: take it on mapping.
gboolean focusOnMap(GtkWidget* widget, GdkEvent*, gpointer)
{
    focus(widget);
    return FALSE;
}

// An unshown parent for every dialog: GTK complains about a dialog without
// one, and a parent that is never realized adds nothing on the screen.
GtkWindow* dialogParent()
{
    static GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    return GTK_WINDOW(parent);
}

// Keeps the dialog above its owner's window (an X window of the program
// that asked) when a window manager runs.
void stayAbove(GtkWidget* dialog, uint64_t owner)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (!owner || !display || !GDK_IS_X11_DISPLAY(display))
        return;
    // Null when the window is gone; the dialog then simply stands alone.
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, ::Window(owner));
    if (!parent)
        return;
    gtk_widget_realize(dialog);
    if (GdkWindow* window = gtk_widget_get_window(dialog))
        gdk_window_set_transient_for(window, parent);
#else
    (void)dialog;
    (void)owner;
#endif
}

void prepare(GtkWidget* dialog, int defaultResponse)
{
    gtk_window_set_transient_for(GTK_WINDOW(dialog), dialogParent());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultResponse);
    g_signal_connect(dialog, "map-event", G_CALLBACK(focusOnMap), nullptr);
}

// Destroys the dialog and lets GTK finish with it, so the window is gone
// from the screen before the program draws its next frame.
void closeDialog(GtkWidget* dialog)
{
    gtk_widget_destroy(dialog);
    // Bounded: a source that keeps rescheduling itself must not hang us.
    for (int i = 0; i < 10000 && gtk_events_pending(); ++i)
        gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
}

std::string currentDir()
{
    gchar* dir = g_get_current_dir();
    std::string result = dir;
    g_free(dir);
    return result;
}

bool isDir(const std::string& path)
{
    return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

std::string absolute(const std::string& path, const std::string& base)
{
    if (g_path_is_absolute(path.c_str()))
        return path;
    gchar* joined = g_build_filename(base.c_str(), path.c_str(), nullptr);
    std::string result = joined;
    g_free(joined);
    return result;
}

std::string dirName(const std::string& path)
{
    gchar* dir = g_path_get_dirname(path.c_str());
    std::string result = dir;
    g_free(dir);
    return result;
}

std::string baseName(const std::string& path)
{
    gchar* base = g_path_get_basename(path.c_str());
    std::string result = base;
    g_free(base);
    return result;
}

// One filter per (name, patterns) pair. GTK matches patterns
// case-sensitively, the dialogs the program was written for do not.
// filterIndex counts from 1; 0 or out of range selects the first.
void addFilters(GtkFileChooser* chooser, const char* filter, uint32_t filterIndex)
{
    std::vector<GtkFileFilter*> filters;
    for (const plat::detail::FilterEntry& entry : plat::detail::parseFilter(filter)) {
        GtkFileFilter* gtkFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtkFilter, entry.name.c_str());
        for (const std::string& pattern : entry.patterns)
            gtk_file_filter_add_pattern(gtkFilter, plat::detail::caselessPattern(pattern).c_str());
        gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes the floating reference
        filters.push_back(gtkFilter);
    }
    if (filters.empty())
        return;
    const size_t index = filterIndex >= 1 && filterIndex <= filters.size() ? filterIndex - 1 : 0;
    gtk_file_chooser_set_filter(chooser, filters[index]);
}

// Folder and name the dialog starts with: the initial name may carry a
// folder of its own; otherwise the initial folder, else the working one.
void setStart(GtkFileChooser* chooser, const plat::dialogs::Request& request, bool save)
{
    const std::string cwd = currentDir();
    std::string folder = cwd;
    if (!request.initialDir.empty()) {
        const std::string wanted = absolute(request.initialDir, cwd);
        if (isDir(wanted))
            folder = wanted;
    }
    const std::string& name = request.file;
    if (!name.empty()) {
        const std::string given = absolute(name, folder);
        if (isDir(dirName(given)))
            folder = dirName(given);
    }
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    // An empty name is set too: it keeps GTK from filling in a file's name.
    const std::string base = name.empty() ? std::string() : baseName(name);
    const std::string full = absolute(base, folder);
    if (save)
        gtk_file_chooser_set_current_name(chooser, base.c_str());
    else if (!base.empty() && g_file_test(full.c_str(), G_FILE_TEST_IS_REGULAR))
        gtk_file_chooser_select_filename(chooser, full.c_str());
}

// The entry of the file chooser that holds a typed name or path (GTK's
// own type; its search entry and others are plain entries).
bool isNameEntry(GtkWidget* widget)
{
    const GType type = g_type_from_name("GtkFileChooserEntry");
    return widget && type && G_TYPE_CHECK_INSTANCE_TYPE(widget, type);
}

GtkWidget* findNameEntry(GtkWidget* widget)
{
    if (isNameEntry(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = findNameEntry(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

gboolean keepEmptyName(GtkEntryCompletion* completion, gchar*, gpointer)
{
    GtkWidget* entry = gtk_entry_completion_get_entry(completion);
    return entry && gtk_entry_get_text_length(GTK_ENTRY(entry)) == 0;
}

// With the name still empty, GTK completes it to the only file of a folder
// as soon as the folder is read, and a Return would then replace that file
// unasked. Completion goes on once the user has typed something.
void keepNameEmptyUntilTyped(GtkWidget* dialog)
{
    GtkWidget* entry = findNameEntry(dialog);
    if (!entry)
        return;
    if (GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(entry)))
        g_signal_connect(completion, "insert-prefix", G_CALLBACK(keepEmptyName), nullptr);
}

// Typed text as GTK reads it: "~" is the home folder, anything else not
// absolute is relative to the folder shown.
std::string resolveTyped(const std::string& text, GtkFileChooser* chooser)
{
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    const std::string result = plat::detail::resolveTypedName(text, g_get_home_dir(), folder ? folder : "");
    g_free(folder);
    return result;
}

// What the user chose, read at once: the typed text when the name entry
// has the focus, else the selection; empty when nothing usable is there.
std::string chosenFile(GtkWidget* dialog, GtkFileChooser* chooser)
{
    GtkWidget* current = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (isNameEntry(current)) {
        const std::string text = gtk_entry_get_text(GTK_ENTRY(current));
        if (!text.empty())
            return resolveTyped(text, chooser);
    }
    gchar* file = gtk_file_chooser_get_filename(chooser);
    if (!file)
        return std::string();
    std::string path = file;
    g_free(file);
    return path;
}

// Why the path cannot be taken under the dialog's flags; empty when it can.
std::string refusal(const std::string& path, uint32_t flags, bool save)
{
    if ((flags & plat::kDlgPathMustExist) && !isDir(dirName(path)))
        return baseName(path) + "\nPath does not exist.\nCheck the path and try again.";
    if (!save && (flags & plat::kDlgFileMustExist) && !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        return baseName(path) + "\nFile not found.\nCheck the file name and try again.";
    return std::string();
}

// GTK 3 leaves the image of a message dialog out; the box shows the icon
// its kind names, as message boxes elsewhere do. The call is deprecated
// but has no replacement inside a GtkMessageDialog.
void showIcon(GtkWidget* box, GtkMessageType kind)
{
    if (kind == GTK_MESSAGE_OTHER)
        return;
    const char* name = kind == GTK_MESSAGE_ERROR      ? "dialog-error"
                       : kind == GTK_MESSAGE_WARNING  ? "dialog-warning"
                       : kind == GTK_MESSAGE_QUESTION ? "dialog-question"
                                                      : "dialog-information";
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
}

// The kind of box a message box type names by its icon bits.
GtkMessageType messageKind(unsigned type)
{
    switch (type & 0xF0u) {
    case plat::kMbIconError: return GTK_MESSAGE_ERROR;
    case plat::kMbIconWarning: return GTK_MESSAGE_WARNING;
    case 0x20u: return GTK_MESSAGE_QUESTION;
    case 0x40u: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;  // no icon
    }
}

// A message dialog with one OK button, above parent (a dialog of ours) or
// else above owner.
void showMessage(GtkWindow* parent, uint64_t owner, const char* text, const char* caption, GtkMessageType kind)
{
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s", caption);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text);
    showIcon(box, kind);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    prepare(box, GTK_RESPONSE_OK);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(box), parent);
    else
        stayAbove(box, owner);
    gtk_dialog_run(GTK_DIALOG(box));
    closeDialog(box);
}

// GTK's wording for the question before a file is replaced; its own check
// never runs, since the dialog below does not use GTK's accept response.
bool replaceConfirmed(GtkWindow* parent, const std::string& path)
{
    const std::string name = baseName(path);
    const std::string folder = baseName(dirName(path));
    GtkWidget* box =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                               "A file named \u201c%s\u201d already exists.  Do you want to replace it?", name.c_str());
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(box),
        "The file already exists in \u201c%s\u201d.  Replacing it will overwrite its contents.", folder.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "Replace File");
    gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "_Replace", GTK_RESPONSE_ACCEPT);
    prepare(box, GTK_RESPONSE_ACCEPT);
    gtk_window_set_transient_for(GTK_WINDOW(box), parent);
    const bool replace = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_ACCEPT;
    closeDialog(box);
    return replace;
}

// The dialog's own accept response is checked by GTK asynchronously, and a
// Return that follows typing closely is then sometimes dropped. A response
// GTK does not know reaches gtk_dialog_run at once; the loop below does the
// checking instead.
constexpr int kChoose = 1;

// The chosen path, or empty when the dialog was cancelled.
std::string runFileDialog(const plat::dialogs::Request& request)
{
    const bool save = request.kind == plat::dialogs::Kind::Save;
    const char* title = request.title.c_str();
    GtkWidget* widget =
        gtk_file_chooser_dialog_new(title, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                    "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", kChoose, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    prepare(widget, kChoose);
    stayAbove(widget, request.owner);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // GTK's own confirmation would never run (see kChoose): the loop asks.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    addFilters(chooser, request.filter.c_str(), request.filterIndex);
    setStart(chooser, request, save);
    if (save)
        keepNameEmptyUntilTyped(widget);

    plat::FileDialog extension{};
    extension.defExt = request.defExt.c_str();
    std::string path;
    while (gtk_dialog_run(GTK_DIALOG(widget)) == kChoose) {
        std::string chosen = chosenFile(widget, chooser);
        if (chosen.empty())
            continue;
        if (isDir(chosen)) {
            // A folder confirmed: go into it, as a double click would.
            gtk_file_chooser_set_current_folder(chooser, chosen.c_str());
            if (save)
                gtk_file_chooser_set_current_name(chooser, "");
            else if (GtkWidget* entry = gtk_window_get_focus(GTK_WINDOW(widget)); isNameEntry(entry))
                gtk_entry_set_text(GTK_ENTRY(entry), "");
            continue;
        }
        chosen = plat::detail::withDefaultExtension(extension, chosen);
        const std::string reason = refusal(chosen, request.flags, save);
        if (reason.empty()) {
            const bool asks =
                save && (request.flags & plat::kDlgOverwritePrompt) && g_file_test(chosen.c_str(), G_FILE_TEST_EXISTS);
            if (!asks || replaceConfirmed(GTK_WINDOW(widget), chosen)) {
                path = chosen;
                break;
            }
            focus(widget);  // back in the dialog for another name
            continue;
        }
        // Explained, and the dialog stays open for another try.
        showMessage(GTK_WINDOW(widget), 0, reason.c_str(), title, GTK_MESSAGE_WARNING);
        focus(widget);  // nobody else gives it back
    }
    closeDialog(widget);
    return path;
}

// Y and N alone answer too, as Alt+Y and Alt+N (the buttons' mnemonics) do.
gboolean answerLetter(GtkWidget* dialog, GdkEventKey* event, gpointer)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_y: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES); return TRUE;
    case GDK_KEY_n: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO); return TRUE;
    default: return FALSE;
    }
}

// Yes, No (and Cancel): Return answers Yes, Escape and the close box Cancel;
// without Cancel they do nothing, as a question without that button has no
// answer for them.
int askQuestion(uint64_t owner, const char* text, const char* caption, bool withCancel, GtkMessageType kind)
{
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    // A question without an icon type shows the question mark.
    showIcon(box, kind == GTK_MESSAGE_OTHER ? GTK_MESSAGE_QUESTION : kind);
    GtkWidget* yes = gtk_dialog_add_button(GTK_DIALOG(box), "_Yes", GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(box), "_No", GTK_RESPONSE_NO);
    if (withCancel)
        gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
    prepare(box, GTK_RESPONSE_YES);
    stayAbove(box, owner);
    gtk_widget_grab_focus(yes);
    g_signal_connect(box, "key-press-event", G_CALLBACK(answerLetter), nullptr);
    int result = 0;
    // Bounded: a dialog GTK cannot keep showing ends as a failure.
    for (int tries = 0; tries < 1000 && result == 0; ++tries) {
        switch (gtk_dialog_run(GTK_DIALOG(box))) {
        case GTK_RESPONSE_YES: result = plat::kIdYes; break;
        case GTK_RESPONSE_NO: result = plat::kIdNo; break;
        case GTK_RESPONSE_CANCEL: result = plat::kIdCancel; break;
        case GTK_RESPONSE_DELETE_EVENT:
            if (withCancel)
                result = plat::kIdCancel;
            break;  // otherwise shown again
        default:
            tries = 1000;  // destroyed: no answer
            break;
        }
    }
    closeDialog(box);
    return result;
}

int runMessageBox(const plat::dialogs::Request& request)
{
    const unsigned buttons = request.type & plat::kMbButtonsMask;
    const GtkMessageType kind = messageKind(request.type);
    if (buttons == plat::kMbYesNoCancel || buttons == plat::kMbYesNo)
        return askQuestion(request.owner, request.text.c_str(), request.caption.c_str(),
                           buttons == plat::kMbYesNoCancel, kind);
    showMessage(nullptr, request.owner, request.text.c_str(), request.caption.c_str(), kind);
    return plat::kIdOk;
}

}  // namespace

int main()
{
#ifdef __linux__
    // The dialog belongs to the program that asked for it and goes with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 1;
#endif
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    plat::dialogs::Request request;
    if (!plat::dialogs::decode(input, request)) {
        std::fputs("jovdialogs: the request is not readable\n", stderr);
        return 2;
    }
    if (!startGtk())
        return plat::dialogs::kNoGtk;
    const std::string answer =
        request.kind == plat::dialogs::Kind::Message ? std::to_string(runMessageBox(request)) : runFileDialog(request);
    std::string reply;
    plat::dialogs::putField(reply, answer);
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    return std::fflush(stdout) == 0 ? plat::dialogs::kAnswered : 1;
}
