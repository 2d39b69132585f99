// The program around the editor: the window, the editor and the frame loop.
#include "datafolder.h"
#include "icon.h"
#include "jovwindow.h"
#include "mapeditor.h"
#include "platform/platform.h"
#include "scalechoice.h"

WindowDesc editorWindow(int32_t scale)
{
    constexpr uint32_t kStyle =
        plat::kStyleClipSiblings | plat::kStyleClipChildren | plat::kStyleCaption | plat::kStyleSysMenu;
    static_assert(kStyle == 0x06C80000, "a title bar with a close box, no sizing border");
    static_assert(plat::kExStyleAppWindow == 0x00040000, "an application window");

    WindowDesc winInfo;
    winInfo.title = MapEditor::kWindowTitle;
    winInfo.style = kStyle;
    winInfo.exStyle = plat::kExStyleAppWindow;
    winInfo.width = 1024;
    winInfo.height = 768;
    winInfo.x = -1;  // negative: the system places the window
    winInfo.y = -1;
    winInfo.scale = scale;
    return winInfo;
}

MapEditor* startEditor()
{
    return startEditor(1);
}

MapEditor* startEditor(int32_t scale)
{
    const WindowDesc winInfo = editorWindow(scale);
    if (!gWindow->create(plat::getModuleInstance(), &winInfo))
        return nullptr;
    // The menu entry's picture: a dock shows it for the window. A window
    // without it is still a window.
    const std::vector<uint8_t> icon = assets::drawIcon(MapEditor::kIconSize);
    plat::setWindowIcon(gWindow->getHwnd(), icon.data(), MapEditor::kIconSize, MapEditor::kIconSize);
    gWindow->setFPS(60);
    // Show the fresh back buffer before the slow loading below.
    gWindow->present();

    MapEditor* editor = MapEditor::getInstance();
    editor->init(findDataFolder(plat::executableFolder()));
    editor->offerRecovery();
    gWindow->setCloseQuery([](void* context) { return static_cast<MapEditor*>(context)->confirmDiscard(); }, editor);
    // No frame runs while a dialog or box is open: the map is put in safety first.
    plat::setBeforeModal([](void* context) { static_cast<MapEditor*>(context)->writeRecoveryNow(); }, editor);
    return editor;
}

namespace {

void call(void (*hook)(void*), void* context)
{
    if (hook)
        hook(context);
}

}  // namespace

bool runLoopStep(MapEditor& editor, const LoopObserver* observer)
{
    static const LoopObserver kNone;
    const LoopObserver& watch = observer ? *observer : kNone;
    plat::Message msg;
    if (plat::peekMessage(msg)) {
        if (msg.msg == plat::kMsgQuit)
            return false;
        plat::translateMessage(msg);
        plat::dispatchMessage(msg);
    } else if (gWindow->tick()) {
        call(watch.dueFrame, watch.context);
        const bool reloaded = editor.reloadTilesetIfChanged();
        if (gWindow->isActive()) {
            editor.update();
            call(watch.beforeDraw, watch.context);
            editor.draw();
            call(watch.afterDraw, watch.context);
        } else if (reloaded) {
            // The artist saves the tileset in another program, this window
            // beside it: the new tiles show without the focus coming back.
            editor.draw();
        }
        editor.writeRecoveryIfDue();
    } else if (watch.mayRest) {
        // Nothing to do before the next frame: rest until it is due or a
        // message comes.
        plat::waitMessage(gWindow->getMicrosecondsToFrame());
    }
    return true;
}

int runMainLoop(MapEditor& editor, const LoopObserver* observer)
{
    while (runLoopStep(editor, observer)) {
    }
    // A normal end: whatever was unsaved, the user chose to leave it.
    editor.removeRecovery();
    return 0;
}

MapEditor* startEditor(int32_t scale, const CommandLine& line)
{
    MapEditor* editor = startEditor(scale);
    if (!editor)
        return nullptr;
    editor->rememberMapsIn(line.lastMapFile);
    editor->openAtStart(line.map);
    return editor;
}

int runEditor()
{
    return runEditor(1);
}

int runEditor(int32_t scale)
{
    MapEditor* editor = startEditor(scale);
    if (!editor)
        return 1;
    return runMainLoop(*editor);
}

int runEditor(const CommandLine& line)
{
    // First: choosing the scale opens the display, and the desktop learns
    // the program's name when it is opened.
    plat::setApplicationId(MapEditor::kApplicationId);
    MapEditor* editor = startEditor(editorScale(line.scale), line);
    if (!editor)
        return 1;
    return runMainLoop(*editor);
}
