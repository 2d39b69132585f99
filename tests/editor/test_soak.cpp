// A long run: the program's own main loop, frame after frame on the virtual
// clock, with random painting, scrolling, tile stepping and file commands
// (and the question an unsaved map asks before an open) from a fixed seed. An independent model of the command rules is
// fed the same input; at the end the editor's grid must equal the model's, every file written must hold what the model
// says, and the live allocations must not have grown after the warm-up.
#include "celltools.h"
#include "mapfile.h"
#include "platform/headless/testing/testing_internal.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// --- Every allocation of the process is counted: new minus delete is the
// number of blocks alive.

namespace {

std::atomic<long> gLiveBlocks{0};
std::atomic<long> gLiveBytes{0};

// The C library's block sizes and aligned blocks: Windows keeps aligned
// blocks apart, with their own size and free calls.
#ifdef _WIN32
// An aligned block is carved from a plain one whose address sits just
// before it.
size_t usableSize(void* p)
{
    return _msize(p);
}
void* allocAligned(size_t alignment, size_t size)
{
    auto* raw = static_cast<unsigned char*>(std::malloc(size + alignment + sizeof(void*)));
    if (!raw)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    auto* aligned = reinterpret_cast<void**>((start + alignment - 1) / alignment * alignment);
    aligned[-1] = raw;
    return aligned;
}
size_t usableAlignedSize(void* p, size_t)
{
    return _msize(static_cast<void**>(p)[-1]);
}
void freeAligned(void* p)
{
    std::free(static_cast<void**>(p)[-1]);
}
#else
size_t usableSize(void* p)
{
    return malloc_usable_size(p);
}
void* allocAligned(size_t alignment, size_t size)
{
    void* p = nullptr;
    return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}
size_t usableAlignedSize(void* p, size_t)
{
    return malloc_usable_size(p);
}
void freeAligned(void* p)
{
    std::free(p);
}
#endif

size_t alignmentOf(std::align_val_t align)
{
    return size_t(align) < sizeof(void*) ? sizeof(void*) : size_t(align);
}

void count(void* p)
{
    ++gLiveBlocks;
    gLiveBytes += long(usableSize(p));
}

void* countedAlloc(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (p)
        count(p);
    return p;
}

void* countedAlignedAlloc(size_t size, std::align_val_t align)
{
    const size_t alignment = alignmentOf(align);
    void* p = allocAligned(alignment, size ? size : 1);
    if (!p)
        return nullptr;
    ++gLiveBlocks;
    gLiveBytes += long(usableAlignedSize(p, alignment));
    return p;
}

void countedFree(void* p)
{
    if (!p)
        return;
    --gLiveBlocks;
    gLiveBytes -= long(usableSize(p));
    std::free(p);
}

void countedAlignedFree(void* p, std::align_val_t align)
{
    if (!p)
        return;
    --gLiveBlocks;
    gLiveBytes -= long(usableAlignedSize(p, alignmentOf(align)));
    freeAligned(p);
}

}  // namespace

void* operator new(size_t size)
{
    if (void* p = countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return countedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return countedAlloc(size);
}
void* operator new(size_t size, std::align_val_t align)
{
    if (void* p = countedAlignedAlloc(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align)
{
    return operator new(size, align);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return countedAlignedAlloc(size, align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return countedAlignedAlloc(size, align);
}
void operator delete(void* p) noexcept
{
    countedFree(p);
}
void operator delete[](void* p) noexcept
{
    countedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    countedFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    countedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    countedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    countedFree(p);
}
void operator delete(void* p, std::align_val_t align) noexcept
{
    countedAlignedFree(p, align);
}
void operator delete[](void* p, std::align_val_t align) noexcept
{
    countedAlignedFree(p, align);
}
void operator delete(void* p, size_t, std::align_val_t align) noexcept
{
    countedAlignedFree(p, align);
}
void operator delete[](void* p, size_t, std::align_val_t align) noexcept
{
    countedAlignedFree(p, align);
}
void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept
{
    countedAlignedFree(p, align);
}
void operator delete[](void* p, std::align_val_t align, const std::nothrow_t&) noexcept
{
    countedAlignedFree(p, align);
}

namespace {

// The sanitizer build runs the same mix for fewer frames, to stay within a
// minute there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrames = 40000;
#else
constexpr int kFrames = 100000;
#endif
constexpr int kWarmUpFrames = kFrames / 10;
constexpr int kCheckEvery = 1000;
// A little over 1/60 s, so that every pass of the loop makes a frame due.
constexpr double kFrameSeconds = 1.0 / 60.0 + 0.001;
constexpr uint32_t kSeed = 20240601;

constexpr int kTileCount = 16;  // the 8 x 2 tileset
using keys::kKeyE;
using keys::kKeyO;
using keys::kKeyS;

// Every key the run presses.
const int kKeys[] = {plat::kVkLButton,
                     plat::kVkRButton,
                     plat::kVkSpace,
                     plat::kVkShift,
                     plat::kVkControl,
                     plat::kVkUp,
                     plat::kVkDown,
                     plat::kVkLeft,
                     plat::kVkRight,
                     kKeyO,
                     kKeyS,
                     kKeyE};

// --- The model: the command rules written out again, from the same input.

struct KeyState {
    bool down = false;
    float delay = 0.0f;
    float countdown = 0.0f;
};

struct Input {
    std::map<int, bool> down;  // every key of kKeys
    int32_t x = 0;             // cursor, client coordinates
    int32_t y = 0;
};

// What a file command left in a file: a map file, or the text export.
struct FileRecord {
    bool isMap = false;
    MapCells cells{};
};

struct Counts {
    long paints = 0;
    long paintsOutside = 0;
    long tileSteps = 0;
    long scrolls = 0;
    long saves = 0;
    long opens = 0;
    long refusedOpens = 0;
    long exports = 0;
    long cancels = 0;
    long dialogs = 0;
    long questions = 0;
    long questionsCancelled = 0;
    long presents = 0;
};

class Model {
public:
    Model()
    {
        // The repeat delays the editor sets, countdowns starting full.
        for (int key : kKeys)
            mKeys[key] = KeyState{};
        for (int key : {plat::kVkSpace})
            setDelay(key, 0.3f);
        for (int key : {plat::kVkUp, plat::kVkDown, plat::kVkRight, plat::kVkLeft})
            setDelay(key, 0.05f);
        for (int key : {kKeyO, kKeyS})
            setDelay(key, 0.5f);
        mCells.fill(0);
    }

    // Every file name the run may use is known from the start, so that the
    // model's own records do not grow after the warm-up.
    void knowFile(const std::string& path) { mFiles[path]; }

    void queueAnswer(const std::optional<std::string>& answer) { mAnswers.push_back(answer); }
    void queueBoxAnswer(int button) { mBoxAnswers.push_back(button); }
    bool answersPending() const { return !mAnswers.empty() || !mBoxAnswers.empty(); }
    // Whether an open in the coming frame asks to save first: a step that
    // changed a cell was recorded since the last save or load, or the
    // stroke that the frame ends changed one.
    bool wouldAsk() const { return mModified || (mStrokeButton != 0 && mCells != mStrokeStart); }

    // One due frame lasting step seconds, with this input.
    void frame(const Input& input, float step)
    {
        for (auto& [key, state] : mKeys) {
            state.down = input.down.at(key);
            if (state.countdown > 0.0f)
                state.countdown -= step;
        }
        update(input);
        if (mDirty) {
            ++mCounts.presents;
            mDirty = false;
        }
    }

    const MapCells& cells() const { return mCells; }
    int32_t tile() const { return mTile; }
    int32_t scrollX() const { return mScrollX; }
    int32_t scrollY() const { return mScrollY; }
    const Counts& counts() const { return mCounts; }
    const std::map<std::string, std::optional<FileRecord>>& files() const { return mFiles; }
    // The texts of the message boxes the editor must have shown since the
    // last call.
    std::vector<std::string> takeExpectedBoxes() { return std::exchange(mExpectedBoxes, {}); }
    // Names of files the model knows (keys of files()), or null.
    const std::string* lastSaved() const { return mLastSaved; }
    // The frame's save, if one wrote a file.
    const std::string* savedThisFrame() const { return mSavedNow; }

private:
    void setDelay(int key, float delay)
    {
        mKeys[key].delay = delay;
        mKeys[key].countdown = delay;
    }

    bool fired(int key)
    {
        KeyState& state = mKeys[key];
        if (state.countdown <= 0.0f && state.down) {
            state.countdown = state.delay;
            return true;
        }
        return false;
    }

    // The nine tests in their order; the first that succeeds is the frame's
    // only action. A button held with Shift from the press drags a
    // rectangle, painted once no button fires; otherwise a held button
    // strokes.
    void update(const Input& input)
    {
        mSavedNow = nullptr;
        bool buttonActed = false;
        if (mStrokeButton != 0 && !mKeys[mStrokeButton].down)
            endStroke();
        if (fired(plat::kVkLButton)) {
            stroke(plat::kVkLButton);
            button(input, mTile);
            buttonActed = true;
            mDirty = true;
        } else if (fired(plat::kVkRButton)) {
            stroke(plat::kVkRButton);
            button(input, 0);
            buttonActed = true;
            mDirty = true;
        } else if (fired(plat::kVkSpace)) {
            if (fired(plat::kVkShift))
                mTile = mTile - 1 < 0 ? kTileCount - 1 : mTile - 1;
            else
                mTile = mTile + 1 >= kTileCount ? 0 : mTile + 1;
            ++mCounts.tileSteps;
            mDirty = true;
        } else if (fired(plat::kVkUp)) {
            mScrollY = std::max(mScrollY - layout::kKeyStep, 0);
            ++mCounts.scrolls;
            mDirty = true;
        } else if (fired(plat::kVkDown)) {
            mScrollY += layout::kKeyStep;
            if (mScrollY > layout::kCanvasHeight - layout::kViewHeight)
                mScrollY = layout::kMaxScrollY;
            ++mCounts.scrolls;
            mDirty = true;
        } else if (fired(plat::kVkLeft)) {
            mScrollX = std::max(mScrollX - layout::kKeyStep, 0);
            ++mCounts.scrolls;
            mDirty = true;
        } else if (fired(plat::kVkRight)) {
            mScrollX += layout::kKeyStep;
            if (mScrollX > layout::kCanvasWidth - layout::kViewWidth)
                mScrollX = layout::kMaxScrollX;
            ++mCounts.scrolls;
            mDirty = true;
        } else if (fired(plat::kVkControl)) {
            if (fired(kKeyO))
                fileCommand('O');
            else if (fired(kKeyS))
                fileCommand('S');
            else if (fired(kKeyE))
                fileCommand('E');
        } else if (mRect) {
            const Cell a = mRect->first;
            const Cell b = mRect->second;
            for (int32_t c = std::min(a.column, b.column); c <= std::max(a.column, b.column); ++c)
                for (int32_t r = std::min(a.row, b.row); r <= std::max(a.row, b.row); ++r)
                    if (c < 64 && r < 81 && mCells[size_t(c) * 81 + size_t(r)] != mRectNumber) {
                        mCells[size_t(c) * 81 + size_t(r)] = mRectNumber;
                        mModified = true;
                    }
            mRect.reset();
            mDirty = true;
        }
        if (!buttonActed)
            mStroke.reset();
        // The outline of the cell under the cursor follows it.
        std::optional<Cell> hover;
        if (input.x >= layout::kViewLeft && input.x < layout::kViewRight && input.y >= layout::kViewTop
            && input.y < layout::kViewBottom)
            hover = cellUnder(input.x, input.y);
        if (hover != mHover) {
            mHover = hover;
            mDirty = true;
        }
    }

    // A drag pressed in the view stays in it, and scrolls near its edges
    // once the cursor has moved since the press.
    void button(const Input& input, int32_t number)
    {
        ++mCounts.paints;
        if (!mStroke && !mRect) {
            mPressX = input.x;
            mPressY = input.y;
            mPressInView = input.x >= layout::kViewLeft && input.x < layout::kViewRight && input.y >= layout::kViewTop
                           && input.y < layout::kViewBottom;
        }
        int32_t x = input.x;
        int32_t y = input.y;
        if ((mStroke || mRect) && mPressInView) {
            x = std::clamp(x, layout::kViewLeft, layout::kViewRight - 1);
            y = std::clamp(y, layout::kViewTop, layout::kViewBottom - 1);
        }
        drag(x, y, input.down.at(plat::kVkShift), number);
        // Then the arrows scroll as without a button, and the edges.
        int32_t dx = 0;
        int32_t dy = 0;
        const std::pair<int, Cell> arrows[] = {{plat::kVkUp, {0, -layout::kKeyStep}},
                                               {plat::kVkDown, {0, layout::kKeyStep}},
                                               {plat::kVkLeft, {-layout::kKeyStep, 0}},
                                               {plat::kVkRight, {layout::kKeyStep, 0}}};
        for (const auto& [key, step] : arrows) {
            if (fired(key)) {
                dx += step.column;
                dy += step.row;
                ++mCounts.scrolls;
            }
        }
        if ((mStroke || mRect) && mPressInView && (input.x != mPressX || input.y != mPressY)) {
            const auto towardsEdge = [](int32_t at, int32_t low, int32_t high) {
                return at < low + 24 ? -16 : at >= high - 24 ? 16 : 0;
            };
            dx += towardsEdge(input.x, layout::kViewLeft, layout::kViewRight);
            dy += towardsEdge(input.y, layout::kViewTop, layout::kViewBottom);
        }
        mScrollX = scrolled(mScrollX, dx, layout::kCanvasWidth - layout::kViewWidth);
        mScrollY = scrolled(mScrollY, dy, layout::kCanvasHeight - layout::kViewHeight);
    }

    // Never below 0; a step past the limit stops one short of it.
    static int32_t scrolled(int32_t scroll, int32_t delta, int32_t limit)
    {
        const int32_t moved = scroll + delta;
        return moved < 0 ? 0 : moved > limit ? limit - 1 : moved;
    }

    void drag(int32_t x, int32_t y, bool shift, int32_t number)
    {
        const std::optional<Cell> cell = cellUnder(x, y);
        if (mRect || (!mStroke && shift)) {
            if (!cell)
                return;
            if (!mRect) {
                mRect.emplace(*cell, *cell);
                mRectNumber = number;
            }
            mRect->second = *cell;
            return;
        }
        if (!cell) {
            ++mCounts.paintsOutside;
            mStroke.reset();
            return;
        }
        if (mStroke && mStroke->second == number) {
            const std::vector<Cell> line = cellLine(mStroke->first, *cell);
            for (size_t i = 1; i < line.size(); ++i)
                if (line[i].column < 64 && line[i].row < 81)
                    mCells[size_t(line[i].column) * 81 + size_t(line[i].row)] = number;
        } else {
            paint(x, y, number);
        }
        mStroke.emplace(*cell, number);
    }

    std::optional<Cell> cellUnder(int32_t x, int32_t y) const
    {
        if (x < layout::kViewLeft || y < layout::kViewTop)
            return std::nullopt;
        return Cell{(x - layout::kViewLeft + mScrollX) / 32, (y - layout::kViewTop + mScrollY) / 32};
    }

    // A stroke lasts while its button is down; one that changed a cell
    // modifies the map.
    void stroke(int button)
    {
        if (mStrokeButton == button)
            return;
        endStroke();
        mStrokeButton = button;
        mStrokeStart = mCells;
    }

    void endStroke()
    {
        if (mStrokeButton != 0 && mCells != mStrokeStart)
            mModified = true;
        mStrokeButton = 0;
    }

    // Every box takes the next queued answer, whatever its buttons.
    int showBox(const std::string& text, int unanswered)
    {
        mExpectedBoxes.push_back(text);
        if (mBoxAnswers.empty())
            return unanswered;
        const int answer = mBoxAnswers.front();
        mBoxAnswers.pop_front();
        return answer;
    }

    // The cell under the cursor: nothing above or left of the view, nor
    // beyond the grid.
    void paint(int32_t x, int32_t y, int32_t number)
    {
        if (x < layout::kViewLeft || y < layout::kViewTop) {
            ++mCounts.paintsOutside;
            return;
        }
        const int32_t column = (x - layout::kViewLeft + mScrollX) / 32;
        const int32_t row = (y - layout::kViewTop + mScrollY) / 32;
        if (column >= 64 || row >= 81) {
            ++mCounts.paintsOutside;
            return;
        }
        mCells[size_t(column) * 81 + size_t(row)] = number;
    }

    // A dialog takes the next queued answer; with none it is cancelled.
    void fileCommand(char command)
    {
        mDirty = true;
        endStroke();
        if (command == 'O' && mModified) {
            ++mCounts.questions;
            const int answer = showBox("Save changes to the map?", plat::kIdCancel);
            ASSERT_TRUE(answer == plat::kIdNo || answer == plat::kIdCancel) << "the run never answers yes";
            if (answer == plat::kIdCancel) {
                ++mCounts.questionsCancelled;
                return;
            }
        }
        ++mCounts.dialogs;
        std::optional<std::string> answer;
        if (!mAnswers.empty()) {
            answer = mAnswers.front();
            mAnswers.pop_front();
        }
        if (!answer) {
            ++mCounts.cancels;
            return;
        }
        const auto known = mFiles.find(*answer);
        ASSERT_NE(known, mFiles.end()) << *answer;
        std::optional<FileRecord>& file = known->second;
        if (command == 'O') {
            // A name that holds nothing cannot be opened: nothing happens. An
            // export written under a map's name is refused with a box.
            if (file && file->isMap) {
                mCells = file->cells;
                mModified = false;
            } else if (file) {
                // The box names the file; the reason after it is the map
                // decoder's (its own tests check those).
                showBox("Invalid map data\n\n" + answer->substr(answer->find_last_of('/') + 1) + ": ", plat::kIdOk);
                ++mCounts.refusedOpens;
            }
            ++mCounts.opens;
        } else {
            file = FileRecord{command == 'S', mCells};
            if (command == 'S') {
                mModified = false;
                mLastSaved = &known->first;
                mSavedNow = &known->first;
                ++mCounts.saves;
            } else {
                ++mCounts.exports;
            }
        }
    }

    std::map<int, KeyState> mKeys;
    std::optional<std::pair<Cell, int32_t>> mStroke;  // last frame's cell, number
    std::optional<std::pair<Cell, Cell>> mRect;       // press cell, current cell
    int32_t mRectNumber = 0;
    MapCells mCells;
    int32_t mTile = 4;
    int32_t mScrollX = 0;
    int32_t mScrollY = 0;
    std::optional<Cell> mHover;
    int32_t mPressX = 0;
    int32_t mPressY = 0;
    bool mPressInView = false;
    bool mDirty = true;
    std::deque<std::optional<std::string>> mAnswers;
    std::deque<int> mBoxAnswers;
    std::map<std::string, std::optional<FileRecord>> mFiles;
    std::vector<std::string> mExpectedBoxes;
    int mStrokeButton = 0;
    MapCells mStrokeStart{};
    bool mModified = false;
    const std::string* mLastSaved = nullptr;
    const std::string* mSavedNow = nullptr;
    Counts mCounts;
};

// --- The input: episodes of a few frames each, drawn from the seed.

class Driver {
public:
    Driver(const std::string& folder, Model& model) : mRandom(kSeed), mFolder(folder), mModel(model)
    {
        for (int key : kKeys)
            mInput.down[key] = false;
        mInput.x = 300;
        mInput.y = 300;
        for (int i = 0; i < 3; ++i) {
            mModel.knowFile(mapName(i));
            mModel.knowFile(mFolder + "/export" + std::to_string(i) + ".txt");
        }
        mModel.knowFile(mFolder + "/never-saved.bkm");
        scriptEveryFileCommand();
    }

    // The input of the next frame; new dialog answers are queued for the
    // editor and the model alike.
    const Input& next()
    {
        if (mLeft == 0)
            startEpisode();
        --mLeft;
        if (mMoving) {
            mInput.x = std::clamp(mInput.x + pick(-40, 40), -30, 1060);
            mInput.y = std::clamp(mInput.y + pick(-40, 40), -30, 800);
        }
        if (mChaos)
            for (int key : {plat::kVkSpace, plat::kVkShift, plat::kVkUp, plat::kVkDown, plat::kVkLeft, plat::kVkRight,
                            plat::kVkLButton, plat::kVkRButton})
                mInput.down[key] = pick(0, 3) == 0;
        return mInput;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }

    std::string mapName(int i) const { return mFolder + "/map" + std::to_string(i) + ".bkm"; }

    void answer(const std::optional<std::string>& path)
    {
        if (path)
            headless::queueDialogChoice(*path);
        else
            headless::queueDialogCancel();
        mModel.queueAnswer(path);
    }

    // A scripted episode: these keys held for that many frames, after the
    // answer (if any) is queued.
    struct Scripted {
        std::vector<int> keys;
        std::optional<std::optional<std::string>> answer;
        int frames;
    };

    // The run begins with every way a file command can go, once each, so
    // that whatever the program (and the backend's records) allocates on
    // first use is allocated within the warm-up, and with both scroll
    // limits. O and S wait out their first countdown of 0.5 s.
    void scriptEveryFileCommand()
    {
        const int ctrl = plat::kVkControl;
        const std::string map0 = mapName(0);
        const std::string map1 = mapName(1);
        const std::string export0 = mFolder + "/export0.txt";
        mScript = {
            {{}, std::nullopt, 40},
            {{ctrl, kKeyS}, map0, 1},
            {{}, std::nullopt, 40},
            {{ctrl, kKeyO}, map0, 1},
            {{ctrl, kKeyE}, export0, 1},
            {{ctrl, kKeyE}, map1, 1},  // text under a map's name
            {{}, std::nullopt, 40},
            {{ctrl, kKeyO}, map1, 1},  // refused: "Invalid map data"
            {{}, std::nullopt, 40},
            {{ctrl, kKeyO}, mFolder + "/never-saved.bkm", 1},  // no such file: nothing
            {{}, std::nullopt, 40},
            {{ctrl, kKeyS}, std::optional<std::string>(), 1},  // cancelled
            {{ctrl, kKeyE}, std::optional<std::string>(), 1},
            {{}, std::nullopt, 40},
            {{ctrl, kKeyO}, std::optional<std::string>(), 1},
            {{ctrl, kKeyE}, std::nullopt, 1},  // no answer queued: cancelled too
            // Both scroll limits, held past them, and back a little.
            {{plat::kVkDown}, std::nullopt, 400},
            {{plat::kVkRight}, std::nullopt, 300},
            {{plat::kVkUp}, std::nullopt, 30},
            {{plat::kVkLeft}, std::nullopt, 30},
        };
    }

    void startEpisode()
    {
        for (int key : kKeys)
            mInput.down[key] = false;
        mMoving = false;
        mChaos = false;
        if (!mScript.empty()) {
            const Scripted episode = mScript.front();
            mScript.pop_front();
            for (int key : episode.keys)
                mInput.down[key] = true;
            if (episode.answer)
                answer(*episode.answer);
            mLeft = episode.frames;
            return;
        }
        const int kind = pick(0, 99);
        if (kind < 45) {  // nothing pressed
            mLeft = pick(20, 120);
        } else if (kind < 62) {  // a stroke of the left button
            mInput.down[plat::kVkLButton] = true;
            mMoving = true;
            mLeft = pick(1, 6);
        } else if (kind < 67) {  // the right button
            mInput.down[plat::kVkRButton] = true;
            mMoving = true;
            mLeft = pick(1, 5);
        } else if (kind < 68) {  // both buttons
            mInput.down[plat::kVkLButton] = true;
            mInput.down[plat::kVkRButton] = true;
            mLeft = pick(1, 4);
        } else if (kind < 80) {  // one or two arrow keys held
            const int arrows[] = {plat::kVkUp, plat::kVkDown, plat::kVkLeft, plat::kVkRight};
            mInput.down[arrows[pick(0, 3)]] = true;
            if (pick(0, 2) == 0)
                mInput.down[arrows[pick(0, 3)]] = true;
            // Now and then held long enough to reach a limit.
            mLeft = pick(0, 15) == 0 ? pick(100, 300) : pick(1, 20);
        } else if (kind < 89) {  // Space, now and then with Shift
            mInput.down[plat::kVkSpace] = true;
            mInput.down[plat::kVkShift] = pick(0, 2) == 0;
            mLeft = pick(1, 40);
        } else if (kind < 95) {  // everything at once
            mChaos = true;
            mMoving = true;
            mLeft = pick(1, 6);
        } else {  // Ctrl with O, S or E; one answer queued, later dialogs cancelled
            fileEpisode();
        }
    }

    void fileEpisode()
    {
        mInput.down[plat::kVkControl] = true;
        const int command = pick(0, 2);
        const bool cancel = pick(0, 4) == 0;
        if (command == 0) {
            mInput.down[kKeyO] = true;
            // Unsaved strokes are given up, or the open is cancelled at the question.
            if (mModel.wouldAsk()) {
                const int button = pick(0, 2) == 0 ? plat::kIdCancel : plat::kIdNo;
                headless::queueMessageBoxAnswer(button);
                mModel.queueBoxAnswer(button);
                if (button == plat::kIdCancel) {
                    mLeft = pick(1, 40);
                    return;
                }
            }
            const std::string* last = mModel.lastSaved();
            answer(cancel ? std::nullopt : std::optional<std::string>(last ? *last : mFolder + "/never-saved.bkm"));
        } else if (command == 1) {
            mInput.down[kKeyS] = true;
            answer(cancel ? std::nullopt : std::optional<std::string>(mapName(pick(0, 2))));
        } else {
            mInput.down[kKeyE] = true;
            answer(cancel ? std::nullopt
                          : std::optional<std::string>(mFolder + "/export" + std::to_string(pick(0, 2)) + ".txt"));
        }
        // Sometimes another letter is held too: only the first in O, S, E runs.
        if (pick(0, 3) == 0)
            mInput.down[kKeyE] = true;
        // E has no repeat delay and opens its dialog on every frame held.
        mLeft = mInput.down[kKeyE] ? pick(1, 3) : pick(1, 40);
    }

    std::mt19937 mRandom;
    std::string mFolder;
    Model& mModel;
    Input mInput;
    std::deque<Scripted> mScript;
    int mLeft = 0;
    bool mMoving = false;
    bool mChaos = false;
};

// The export's numbers read back into a grid, block by block.
std::optional<MapCells> gridOfExport(const std::vector<uint8_t>& text)
{
    MapCells cells{};
    if (!edtest::gridOfExport(text, cells))
        return std::nullopt;
    return cells;
}

// The backend records every dialog and message box for tests; the records
// are dropped whenever no dialog answer is waiting (dropping them drops the
// answers too), so that they do not count as the program's memory. The
// message boxes are compared with the model's first.
void dropRecords(Model& model, int frame)
{
    const std::vector<headless::MessageBoxRecord>& boxes = headless::messageBoxes();
    const std::vector<std::string> expected = model.takeExpectedBoxes();
    ASSERT_EQ(boxes.size(), expected.size()) << "frame " << frame;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const bool mapLoadError = expected[i].rfind("Invalid map data\n", 0) == 0;
        if (mapLoadError)
            ASSERT_EQ(boxes[i].text.substr(0, expected[i].size()), expected[i]) << "frame " << frame;
        else
            ASSERT_EQ(boxes[i].text, expected[i]) << "frame " << frame;
        ASSERT_EQ(boxes[i].caption, mapLoadError ? "Map Load Error" : "Brisoka Level Ed") << "frame " << frame;
    }
    headless::detail::resetDialogs();
}

TEST(Soak, LongRunMatchesTheModelAndDoesNotGrow)
{
    headless::reset();
    const std::string dir = edtest::enterDataDir();
    edtest::writeSolidTileset("tiles/worldtile.png", 8, 2);
    edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32,
                          edtest::Rgba{90, 100, 110, 255});
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->getTileset().getMaxTileIndex(), uint32_t(kTileCount));
    const int presentsAtStart = headless::presentCount();
    // Whatever creation queued is handled before the first frame; with the
    // clock standing still no frame comes due.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(runLoopStep(*editor));
    // Previews are made the first time they are shown and kept: a run that
    // reaches a tile only after the warm-up must not count as growth.
    for (uint32_t tile = 0; tile < uint32_t(kTileCount); ++tile)
        ASSERT_NE(editor->getTileset().getTile(tile, false), nullptr);

    Model model;
    Driver driver(dir + "/maps", model);
    long liveAfterWarmUp = 0;
    long bytesAfterWarmUp = 0;
    int framesRun = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const Input& input = driver.next();
        // Releases before presses: a key pressed under a modifier released
        // in the same gap would take the modifier along into the frame.
        for (bool down : {false, true})
            for (int key : kKeys)
                if (input.down.at(key) == down)
                    headless::setKeyDown(key, down);
        headless::setCursorClientPos(input.x, input.y);
        headless::advanceClock(kFrameSeconds);
        ASSERT_TRUE(runLoopStep(*editor)) << "frame " << frame;
        model.frame(input, gWindow->getElapsed());
        ++framesRun;

        if (const std::string* saved = model.savedThisFrame()) {
            ASSERT_EQ(edtest::readBytes(*saved),
                      edtest::mapFileBytes([&](int32_t c, int32_t r) { return model.cells()[cellIndex(c, r)]; }))
                << "frame " << frame << ": " << *saved;
        }
        if (frame % kCheckEvery == 0 || frame == kFrames - 1) {
            ASSERT_EQ(editor->getCells(), model.cells()) << "frame " << frame;
            ASSERT_EQ(editor->getCurrentTile(), model.tile()) << "frame " << frame;
            ASSERT_EQ(editor->getScrollX(), model.scrollX()) << "frame " << frame;
            ASSERT_EQ(editor->getScrollY(), model.scrollY()) << "frame " << frame;
            ASSERT_EQ(headless::presentCount() - presentsAtStart, model.counts().presents) << "frame " << frame;
        }
        if (!model.answersPending()) {
            ASSERT_NO_FATAL_FAILURE(dropRecords(model, frame));
            // The warm-up ends at the first frame after it with no answer waiting.
            if (frame >= kWarmUpFrames && liveAfterWarmUp == 0) {
                // The undo history grows by design, up to its bound.
                liveAfterWarmUp = gLiveBlocks.load() - long(editor->getHistory().heapBlocks());
                bytesAfterWarmUp = gLiveBytes.load();
            }
        }
    }
    ASSERT_FALSE(model.answersPending()) << "an answer was left over";
    ASSERT_NO_FATAL_FAILURE(dropRecords(model, kFrames));
    const long liveAtEnd = gLiveBlocks.load() - long(editor->getHistory().heapBlocks());
    const long bytesAtEnd = gLiveBytes.load();

    // Each file holds what the model last wrote to it.
    int filesChecked = 0;
    for (const auto& [path, file] : model.files()) {
        if (!file) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
            continue;
        }
        const std::vector<uint8_t> bytes = edtest::readBytes(path);
        const MapCells& cells = file->cells;
        if (file->isMap) {
            EXPECT_EQ(bytes, edtest::mapFileBytes([&](int32_t c, int32_t r) { return cells[cellIndex(c, r)]; }))
                << path;
        } else {
            EXPECT_EQ(gridOfExport(bytes), cells) << path;
        }
        ++filesChecked;
    }
    EXPECT_EQ(edtest::folderEntries(dir + "/maps").size(), size_t(filesChecked)) << "no temporary file is left";

    const Counts& counts = model.counts();
    std::printf("[ figures  ] %d frames run (%s build), %ld presents\n", framesRun,
                kFrames == 100000 ? "normal" : "sanitizer", counts.presents);
    std::printf("[ figures  ] %ld paints (%ld outside the grid), %ld tile steps, %ld scroll steps\n", counts.paints,
                counts.paintsOutside, counts.tileSteps, counts.scrolls);
    std::printf("[ figures  ] %ld dialogs: %ld saves, %ld opens (%ld of an export, refused), %ld exports, "
                "%ld cancelled; %d files checked\n",
                counts.dialogs, counts.saves, counts.opens, counts.refusedOpens, counts.exports, counts.cancels,
                filesChecked);
    std::printf("[ figures  ] %ld questions before an open (%ld cancelled); history: %zu steps, %zu blocks\n",
                counts.questions, counts.questionsCancelled, editor->getHistory().undoCount(),
                editor->getHistory().heapBlocks());
    std::printf("[ figures  ] live allocations: %ld blocks (%ld bytes) after the warm-up of %d frames, "
                "%ld blocks (%ld bytes) at the end\n",
                liveAfterWarmUp, bytesAfterWarmUp, kWarmUpFrames, liveAtEnd, bytesAtEnd);
    EXPECT_GT(counts.saves, 0);
    EXPECT_GT(counts.opens, 0);
    EXPECT_GT(counts.exports, 0);
    EXPECT_GT(counts.questions, counts.questionsCancelled);
    EXPECT_GT(counts.questionsCancelled, 0);
    EXPECT_GT(liveAfterWarmUp, 0);
    EXPECT_LE(liveAtEnd, liveAfterWarmUp) << "live allocations grew after the warm-up";
}

}  // namespace
