// File dialogs and message boxes through GTK3, run modally on the main
// thread while the SDL window waits.
#include "sdl_internal.h"
#include "../common/dialogpaths.h"

#include <SDL_syswm.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GTK comes up once, on the first dialog; a failed start is not retried.
bool ensureGtk()
{
    static int state = 0;  // 0 untried, 1 ready, 2 failed
    if (state == 0) {
        // Without a session the default settings backend floods standard
        // error with dconf warnings, and the accessibility bridge with D-Bus
        // ones; neither is of any use to a modal dialog.
        setenv("GSETTINGS_BACKEND", "memory", 0);
        setenv("NO_AT_BRIDGE", "1", 0);
        // The program's number formatting must not follow the user's locale.
        gtk_disable_setlocale();
        state = gtk_init_check(nullptr, nullptr) ? 1 : 2;
        if (state == 2)
            std::fputs("dialogs: GTK cannot start (no display?)\n", stderr);
    }
    return state == 1;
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

#if defined(GDK_WINDOWING_X11) && defined(SDL_VIDEO_DRIVER_X11)
// The owner's X window wrapped for GDK. A dialog that stays above it holds
// only a plain pointer to the wrapper, so wrappers are never released.
GdkWindow* foreignWindow(plat::NativeWindow* owner)
{
    static ::Window cachedId = 0;
    static GdkWindow* cached = nullptr;
    SDL_Window* window = plat::sdl::sdlWindowOf(owner);
    GdkDisplay* display = gdk_display_get_default();
    if (!window || !display || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    if (info.info.x11.window != cachedId) {
        GdkWindow* found = gdk_x11_window_foreign_new_for_display(display, info.info.x11.window);
        if (!found)
            return nullptr;
        cached = found;
        cachedId = info.info.x11.window;
    }
    return cached;
}
#else
GdkWindow* foreignWindow(plat::NativeWindow*)
{
    return nullptr;
}
#endif

// Keeps the dialog above its owner's window when a window manager runs.
void stayAbove(GtkWidget* dialog, plat::NativeWindow* owner)
{
    if (!owner)
        return;
    GdkWindow* parent = foreignWindow(owner);
    if (!parent)
        return;
    gtk_widget_realize(dialog);
    if (GdkWindow* window = gtk_widget_get_window(dialog))
        gdk_window_set_transient_for(window, parent);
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
void setStart(GtkFileChooser* chooser, const plat::FileDialog& dialog, bool save)
{
    const std::string cwd = currentDir();
    std::string folder = cwd;
    if (dialog.initialDir && dialog.initialDir[0]) {
        const std::string wanted = absolute(dialog.initialDir, cwd);
        if (isDir(wanted))
            folder = wanted;
    }
    const std::string name(dialog.file, strnlen(dialog.file, dialog.maxFile));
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

// A message dialog with one OK button, above parent (a dialog of ours) or
// else above owner.
void showMessage(GtkWindow* parent, plat::NativeWindow* owner, const char* text, const char* caption,
                 GtkMessageType kind)
{
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s", caption);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    prepare(box, GTK_RESPONSE_OK);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(box), parent);
    else
        stayAbove(box, owner);
    gtk_dialog_run(GTK_DIALOG(box));
    closeDialog(box);
}

// The dialog's own accept response is checked by GTK asynchronously, and a
// Return that follows typing closely is then sometimes dropped. A response
// GTK does not know reaches gtk_dialog_run at once; the loop below does the
// checking instead.
constexpr int kChoose = 1;

bool runFileDialog(plat::FileDialog& dialog, bool save)
{
    if (!dialog.file || dialog.maxFile == 0 || !ensureGtk())
        return false;
    const char* title = dialog.title ? dialog.title : (save ? "Save As" : "Open");
    GtkWidget* widget = gtk_file_chooser_dialog_new(
        title, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", kChoose, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    prepare(widget, kChoose);
    stayAbove(widget, dialog.owner);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    addFilters(chooser, dialog.filter, dialog.filterIndex);
    setStart(chooser, dialog, save);
    if (save)
        keepNameEmptyUntilTyped(widget);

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
        chosen = plat::detail::withDefaultExtension(dialog, chosen);
        const std::string reason = refusal(chosen, dialog.flags, save);
        if (reason.empty()) {
            path = chosen;
            break;
        }
        // Explained, and the dialog stays open for another try.
        showMessage(GTK_WINDOW(widget), nullptr, reason.c_str(), title, GTK_MESSAGE_WARNING);
        focus(widget);  // nobody else gives it back
    }
    closeDialog(widget);
    plat::sdl::restoreFocusAfterModal();
    if (path.empty())
        return false;
    return plat::detail::handBackPath(dialog, path);
}

}  // namespace

namespace plat {

bool getOpenFileName(FileDialog& dialog)
{
    return runFileDialog(dialog, false);
}

bool getSaveFileName(FileDialog& dialog)
{
    return runFileDialog(dialog, true);
}

int messageBox(NativeWindow* owner, const char* text, const char* caption, unsigned type)
{
    const char* body = text ? text : "";
    const char* title = caption ? caption : "Error";
    if (!ensureGtk()) {
        std::fprintf(stderr, "%s: %s\n", title, body);
        return 0;
    }
    showMessage(nullptr, owner, body, title, (type & kMbIconError) ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO);
    plat::sdl::restoreFocusAfterModal();
    return kIdOk;
}

}  // namespace plat
