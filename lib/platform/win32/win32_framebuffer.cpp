// Win32 backend: GDI memory device contexts, DIB sections, BitBlt to memory
// and to windows, text with DrawTextW and the context's default font, and
// bitmap resources of the executable.
#include "win32_internal.h"

#include "jovutf8.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <set>
#include <vector>

namespace plat {
namespace {

// setBkMode hands its argument to GDI unconverted and getBkMode returns GDI's number as it comes,
// so the two sets of values have to stay equal.
static_assert(kBkTransparent == TRANSPARENT && kBkOpaque == OPAQUE, "background modes are the system's");
static_assert(kDrawTextLeft == DT_LEFT && kDrawTextRight == DT_RIGHT && kDrawTextCalcRect == DT_CALCRECT,
              "text formats are the system's");
// createDibSection copies the caller's header over a BITMAPINFOHEADER with memcpy. Only the size
// is checked here, so the order of the fields must be kept in step by hand.
static_assert(sizeof(BitmapHeader) == sizeof(BITMAPINFOHEADER), "the bitmap header is the system's");

// Memory contexts alive now: a paint request may draw from one of them.
std::set<DeviceContext*> gMemoryDCs;

// The last block presented to a window, to show again when it is exposed.
struct Present {
    HWND window = nullptr;
    // Not owned, and the context may be deleted while this entry remains: look it up with
    // isMemoryDC before following it.
    DeviceContext* source = nullptr;
    // The block after blitDC has clipped it to the source bitmap, in unscaled pixels; copyToWindow
    // applies the window's scale anew at each repaint.
    int32_t sx = 0, sy = 0, dx = 0, dy = 0, width = 0, height = 0;
};
// Holds at most one entry per window, as rememberPresent replaces an existing one.
std::vector<Present> gPresents;

// Compares the pointer with the set and never follows it, so null and contexts already deleted are
// answered too.
bool isMemoryDC(DeviceContext* dc)
{
    return dc && gMemoryDCs.count(dc) != 0;
}

void rememberPresent(const Present& present)
{
    for (Present& entry : gPresents) {
        if (entry.window == present.window) {
            entry = present;
            return;
        }
    }
    gPresents.push_back(present);
}

// Clips a block at (x, y) against a width x height area; the other side's
// origin moves with it.
bool clip(int64_t areaWidth, int64_t areaHeight, int64_t& x, int64_t& y, int64_t& otherX, int64_t& otherY,
          int64_t& width, int64_t& height)
{
    // With x = -3, width = 10 and otherX = 20, the block becomes x = 0, width = 7, otherX = 23:
    // the three pixels cut off on the left move the other side along by three.
    if (x < 0) {
        width += x;
        otherX -= x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        otherY -= y;
        y = 0;
    }
    // The far edge is cut after the near one, when x is no longer negative. A block wholly outside
    // ends with a width or height of zero or less, which the result reports as nothing left.
    if (x + width > areaWidth)
        width = areaWidth - x;
    if (y + height > areaHeight)
        height = areaHeight - y;
    return width > 0 && height > 0;
}

// GDI leaves the fourth byte of a 32-bit pixel as it likes; platform.h
// promises that text never changes it. The bytes of the box text may touch
// are kept and put back.
class FourthBytesKept {
public:
    // Takes the copy before the text is drawn. Bitmaps of other depths, or without reachable bits,
    // leave mBitmap null, and the destructor then does nothing.
    FourthBytesKept(DeviceContext* dc, const RECT& box)
    {
        Bitmap* bitmap = dc->selected;
        if (!bitmap || !bitmap->bits || bitmap->bitCount != 32)
            return;
        // The box may reach past the bitmap, since text can start at a negative position or run
        // off the edge; clamping keeps pixel() inside the pixel memory.
        mLeft = std::clamp<LONG>(box.left, 0, bitmap->width);
        mRight = std::clamp<LONG>(box.right, 0, bitmap->width);
        mTop = std::clamp<LONG>(box.top, 0, bitmap->height);
        mBottom = std::clamp<LONG>(box.bottom, 0, bitmap->height);
        if (mLeft >= mRight || mTop >= mBottom)
            return;
        mBitmap = bitmap;
        // GDI may batch its drawing. What is still queued has to reach the bitmap before its
        // memory is read directly.
        GdiFlush();
        mKept.reserve(size_t(mRight - mLeft) * size_t(mBottom - mTop));
        for (LONG row = mTop; row < mBottom; ++row)
            for (LONG col = mLeft; col < mRight; ++col)
                mKept.push_back(pixel(row, col)[3]);
    }

    // Runs as the drawing function returns, after the text call. The rows and columns are walked
    // in the constructor's order, so mKept[i] goes back to the pixel it came from.
    ~FourthBytesKept()
    {
        if (!mBitmap)
            return;
        // Without this flush, text still in the batch could land after the bytes were put back and
        // change them again.
        GdiFlush();
        size_t i = 0;
        for (LONG row = mTop; row < mBottom; ++row)
            for (LONG col = mLeft; col < mRight; ++col)
                pixel(row, col)[3] = mKept[i++];
    }

    FourthBytesKept(const FourthBytesKept&) = delete;
    FourthBytesKept& operator=(const FourthBytesKept&) = delete;

private:
    uint8_t* pixel(LONG row, LONG col) const
    {
        const size_t pitch = (size_t(mBitmap->width) * 4);
        // Rows count from the top while the memory starts with the bottom row: in a bitmap 4 high,
        // row 0 lies at memory row 3. 32-bit rows need no padding, so the pitch is just width * 4.
        return mBitmap->bits + size_t(mBitmap->height - 1 - row) * pitch + size_t(col) * 4;
    }

    Bitmap* mBitmap = nullptr;
    LONG mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    std::vector<uint8_t> mKept;
};

// A block from a memory context into a window's at its present scale:
// each pixel becomes a scale x scale block (GDI clips the window's side).
bool copyToWindow(HWND window, HDC to, int64_t toX, int64_t toY, int64_t width, int64_t height, HDC from, int64_t x,
                  int64_t y)
{
    const int64_t scale = win32::presentScaleOf(window);
    if (scale == 1)
        return BitBlt(to, int(toX), int(toY), int(width), int(height), from, int(x), int(y), SRCCOPY) != 0;
    // Keeps enlarged pixels as plain blocks of their own colour, with no blending between
    // neighbours.
    SetStretchBltMode(to, COLORONCOLOR);
    // At scale 2 a 30 x 40 block for (10, 20) lands at (20, 40) as 60 x 80. The product is formed
    // in 64 bits and clamped, so a far-off position cannot wrap round to a visible one.
    const auto screen = [scale](int64_t v) { return int(std::clamp<int64_t>(v * scale, INT_MIN, INT_MAX)); };
    return StretchBlt(to, screen(toX), screen(toY), screen(width), screen(height), from, int(x), int(y), int(width),
                      int(height), SRCCOPY)
           != 0;
}

}  // namespace

namespace win32 {

// Copies from the source context as it is now, not as it was when presented. A null paintDc draws
// nothing and only asks whether there is something to show; the result doesn't tell whether the
// copy itself succeeded.
bool repaintFromLastPresent(HWND hwnd, HDC paintDc)
{
    for (const Present& entry : gPresents) {
        if (entry.window != hwnd || !isMemoryDC(entry.source))
            continue;
        if (paintDc)
            copyToWindow(hwnd, paintDc, entry.dx, entry.dy, entry.width, entry.height, entry.source->hdc, entry.sx,
                         entry.sy);
        return true;
    }
    return false;
}

// The system may reuse a window handle, so an entry left behind could be shown in a later,
// unrelated window.
void forgetPresentsTo(HWND hwnd)
{
    gPresents.erase(std::remove_if(gPresents.begin(), gPresents.end(),
                                   [hwnd](const Present& entry) { return entry.window == hwnd; }),
                    gPresents.end());
}

}  // namespace win32

DeviceContext* createMemoryDC()
{
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc)
        return nullptr;
    auto* dc = new (std::nothrow) DeviceContext;
    if (!dc) {
        DeleteDC(hdc);
        return nullptr;
    }
    dc->hdc = hdc;
    // A new memory context comes with a 1 x 1 monochrome bitmap. It is wrapped in a member of the
    // context so that selectBitmap can return it like any other, but that pointer dies with the
    // context.
    dc->stock.handle = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
    dc->stock.width = 1;
    dc->stock.height = 1;
    dc->stock.bitCount = 1;
    dc->stock.selectedInto = dc;
    dc->selected = &dc->stock;
    gMemoryDCs.insert(dc);
    return dc;
}

Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits)
{
    // Cleared before any check, so a caller that passed bits finds null there after every failure.
    if (bits)
        *bits = nullptr;
    // A negative height would mean rows stored from the top down; refusing it keeps these bitmaps
    // bottom-up, as FourthBytesKept::pixel expects.
    if (!dc || !bits || header.size != sizeof(BITMAPINFOHEADER) || header.planes != 1
        || header.compression != kCompressionRgb || (header.bitCount != 24 && header.bitCount != 32)
        || header.width <= 0 || header.height <= 0 || header.width > kMaxBitmapSide || header.height > kMaxBitmapSide)
        return nullptr;
    // Rows are padded to whole four-byte units: 5 pixels of 24 bits take 15 bytes, and (15 + 3) /
    // 4 * 4 gives 16. The 64-bit type keeps the total below from overflowing before it is
    // compared.
    const int64_t pitch = (int64_t(header.width) * (header.bitCount / 8) + 3) / 4 * 4;
    if (pitch * header.height > kMaxBitmapBytes)
        return nullptr;
    BITMAPINFO info{};
    std::memcpy(&info.bmiHeader, &header, sizeof info.bmiHeader);
    info.bmiHeader.biSizeImage = 0;
    void* memory = nullptr;
    HBITMAP handle = CreateDIBSection(dc->hdc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!handle || !memory) {
        if (handle)
            DeleteObject(handle);
        return nullptr;
    }
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap) {
        DeleteObject(handle);
        return nullptr;
    }
    bitmap->handle = handle;
    bitmap->width = header.width;
    bitmap->height = header.height;
    bitmap->bitCount = header.bitCount;
    // This memory belongs to the DIB section and goes away with its handle, so neither it nor the
    // caller's *bits may be used after deleteBitmap.
    bitmap->bits = static_cast<uint8_t*>(memory);
    std::memset(bitmap->bits, 0, size_t(pitch) * size_t(header.height));
    *bits = bitmap->bits;
    return bitmap;
}

Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap)
{
    if (!dc || !bitmap || dc->window)
        return nullptr;
    // GDI lets a bitmap be selected into one memory context at a time; selectedInto tracks which
    // one.
    if (bitmap->selectedInto && bitmap->selectedInto != dc)
        return nullptr;
    // The bookkeeping changes only once GDI has agreed, so a refusal leaves both the context and
    // the bitmap as they were.
    if (!SelectObject(dc->hdc, bitmap->handle))
        return nullptr;
    Bitmap* previous = dc->selected;
    // Cleared before the new mark is set: when the bitmap is already the selected one, previous
    // and bitmap are the same object and must end up marked as selected.
    if (previous)
        previous->selectedInto = nullptr;
    dc->selected = bitmap;
    bitmap->selectedInto = dc;
    return previous;
}

bool deleteBitmap(Bitmap* bitmap)
{
    if (!bitmap || bitmap->selectedInto || !bitmap->bits)
        return false;  // selected somewhere, or a context's stock bitmap
    const bool deleted = DeleteObject(bitmap->handle) != 0;
    // The wrapper is freed even if GDI refuses to delete the handle, so false doesn't always mean
    // the pointer can still be used.
    delete bitmap;
    return deleted;
}

bool deleteDC(DeviceContext* dc)
{
    if (!isMemoryDC(dc))
        return false;
    // The bitmap selected now outlives the context, as GDI keeps it.
    if (dc->selected != &dc->stock) {
        // The stock bitmap goes back in first, which releases the caller's bitmap; with its mark
        // cleared it can be selected elsewhere or deleted.
        SelectObject(dc->hdc, dc->stock.handle);
        if (dc->selected)
            dc->selected->selectedInto = nullptr;
    }
    // From here on isMemoryDC answers false, so repaintFromLastPresent skips the presents that
    // drew from this context.
    gMemoryDCs.erase(dc);
    const bool deleted = DeleteDC(dc->hdc) != 0;
    delete dc;
    return deleted;
}

bool blitDC(DeviceContext* dst, int32_t dx, int32_t dy, int32_t width, int32_t height, DeviceContext* src, int32_t sx,
            int32_t sy)
{
    if (!dst || !src || !src->selected || !isMemoryDC(src) || width < 0 || height < 0)
        return false;
    if (dst->window && !win32::liveWindow(win32::toNative(dst->window)))
        return false;
    const Bitmap& from = *src->selected;
    if (from.bitCount != 24 && from.bitCount != 32)
        return false;
    // Outside its bitmap the source has nothing to give; GDI clips the
    // destination itself.
    int64_t x = sx, y = sy, toX = dx, toY = dy, w = width, h = height;
    // With a source 100 wide, sx = -10, dx = 5 and width = 50, the copy starts at source 0 and
    // destination 15 and is 40 wide. An empty remainder, zero sizes included, counts as success
    // and leaves the remembered present alone.
    if (!clip(from.width, from.height, x, y, toX, toY, w, h))
        return true;
    const bool copied =
        dst->window ? copyToWindow(dst->window, dst->hdc, toX, toY, w, h, src->hdc, x, y)
                    : BitBlt(dst->hdc, int(toX), int(toY), int(w), int(h), src->hdc, int(x), int(y), SRCCOPY) != 0;
    if (!copied)
        return false;
    // Recorded only after a successful copy, so a failed one leaves the window's earlier present
    // in place.
    if (dst->window)
        rememberPresent(
            Present{dst->window, src, int32_t(x), int32_t(y), int32_t(toX), int32_t(toY), int32_t(w), int32_t(h)});
    // The caller may read the pixels right away.
    GdiFlush();
    return true;
}

int getBitmapInfo(Bitmap* bitmap, int size, BitmapInfo* info)
{
    // size is a minimum: a larger buffer is accepted, and the return value tells how many bytes
    // count.
    if (!bitmap || !info || size < kBitmapInfoSize)
        return 0;
    BITMAP description;
    if (GetObjectA(bitmap->handle, sizeof description, &description) != sizeof description)
        return 0;
    info->type = description.bmType;
    info->width = description.bmWidth;
    info->height = description.bmHeight;
    info->widthBytes = description.bmWidthBytes;
    info->planes = description.bmPlanes;
    info->bitsPerPixel = description.bmBitsPixel;
    info->reserved = 0;
    return kBitmapInfoSize;
}

int setBkMode(DeviceContext* dc, int mode)
{
    if (!dc || (mode != kBkTransparent && mode != kBkOpaque))
        return 0;
    return SetBkMode(dc->hdc, mode);
}

int getBkMode(DeviceContext* dc)
{
    return dc ? GetBkMode(dc->hdc) : 0;
}

uint32_t setTextColor(DeviceContext* dc, uint32_t color)
{
    // Zero is a real colour, black, so failure needs a value of its own.
    if (!dc)
        return kInvalidColor;
    const COLORREF previous = SetTextColor(dc->hdc, color);
    return previous == CLR_INVALID ? kInvalidColor : previous;
}

uint32_t getTextColor(DeviceContext* dc)
{
    if (!dc)
        return kInvalidColor;
    const COLORREF color = GetTextColor(dc->hdc);
    return color == CLR_INVALID ? kInvalidColor : color;
}

namespace win32 {

std::wstring widen(const char* text, size_t len)
{
    std::wstring wide;
    wide.reserve(len);
    for (size_t pos = 0; pos < len;) {
        // next moves pos past the character it read; nothing else advances the loop.
        const char32_t code = utf8::next(text, len, pos);
        if (code < 0x10000) {
            wide.push_back(wchar_t(code));
            continue;
        }
        // Beyond the first plane: a surrogate pair.
        wide.push_back(wchar_t(0xD800 + ((code - 0x10000) >> 10)));
        // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D, and its low ten,
        // 0x200, give 0xDE00.
        wide.push_back(wchar_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
    return wide;
}

}  // namespace win32

// len counts UTF-8 bytes, not characters. Window contexts are refused, so text reaches a window
// only by way of a memory context and blitDC.
bool textOut(DeviceContext* dc, int32_t x, int32_t y, const char* text, int len)
{
    if (!dc || !text || len < 0 || dc->window || !dc->selected)
        return false;
    const std::wstring wide = win32::widen(text, size_t(len));
    SIZE extent{0, 0};
    // Empty text skips the measuring and leaves an empty box, for which nothing is kept.
    if (!wide.empty() && !GetTextExtentPoint32W(dc->hdc, wide.data(), int(wide.size()), &extent))
        return false;
    const RECT box{x, y, LONG(int64_t(x) + extent.cx), LONG(int64_t(y) + extent.cy)};
    FourthBytesKept kept(dc, box);
    return TextOutW(dc->hdc, x, y, wide.data(), int(wide.size())) != 0;
}

int drawText(DeviceContext* dc, const char* text, int len, Box* rect, unsigned format)
{
    if (!dc || !text || !rect || dc->window || !dc->selected)
        return 0;
    // A negative length means the text ends at its null byte.
    if (len < 0)
        len = int(std::strlen(text));
    const std::wstring wide = win32::widen(text, size_t(len));
    RECT box{rect->left, rect->top, rect->right, rect->bottom};
    // One line, with ampersands drawn as they are rather than taken as underline marks.
    const UINT line = DT_TOP | DT_SINGLELINE | DT_NOPREFIX;
    const UINT flags = (format & kDrawTextRight ? DT_RIGHT : DT_LEFT) | line;
    if (format & kDrawTextCalcRect) {
        // Only measured, from the left edge whatever the alignment: the box
        // grows or shrinks to the text, nothing is drawn.
        const int height = DrawTextW(dc->hdc, wide.data(), int(wide.size()), &box, DT_LEFT | line | DT_CALCRECT);
        // The caller's rectangle changes only when measuring succeeded; drawing never writes to
        // it.
        if (height)
            *rect = Box{box.left, box.top, box.right, box.bottom};
        return height;
    }
    // DrawTextW clips to the box here, as DT_NOCLIP isn't set, so the bytes inside the box are the
    // only ones to keep.
    FourthBytesKept kept(dc, box);
    return DrawTextW(dc->hdc, wide.data(), int(wide.size()), &box, flags);
}

namespace {

// A 32-bit resource with masks other than the usual layout's is refused;
// LoadImage would quietly convert it.
bool hasForeignMasks(uint16_t id)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = found ? SizeofResource(module, found) : 0;
    BITMAPINFOHEADER header;
    if (!data || size < sizeof header)
        return false;
    std::memcpy(&header, data, sizeof header);
    if (header.biCompression != BI_BITFIELDS)
        return false;
    DWORD masks[3];
    // Masks with any other depth are refused as well, so a 16-bit resource passes only without
    // them.
    if (header.biBitCount != 32 || size < header.biSize + sizeof masks)
        return true;
    // After a plain 40-byte header the masks follow directly; longer headers hold them as fields
    // at that same offset.
    std::memcpy(masks, data + (header.biSize == sizeof header ? sizeof header : 40), sizeof masks);
    return masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu;
}

}  // namespace

// The masks are checked in the raw resource, before loading, because a converted image would no
// longer show them. The result may have a depth that blitDC doesn't accept as a source, which
// takes 24 and 32 bits.
Bitmap* loadBitmapResource(uint16_t id)
{
    if (hasForeignMasks(id))
        return nullptr;
    // A DIB section keeps the resource's own depth (1 to 32 bits).
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!image)
        return nullptr;
    HBITMAP handle = static_cast<HBITMAP>(image);
    DIBSECTION section;
    const int bits = GetObjectA(handle, sizeof section, &section) == sizeof section ? section.dsBm.bmBitsPixel : 0;
    bool decoded =
        section.dsBm.bmBits && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    // 32 bits with masks: only the layout of the other 32-bit bitmaps.
    if (decoded && bits == 32 && section.dsBmih.biCompression == BI_BITFIELDS)
        decoded = section.dsBitfields[0] == 0x00FF0000u && section.dsBitfields[1] == 0x0000FF00u
                  && section.dsBitfields[2] == 0x000000FFu;
    if (!decoded) {
        DeleteObject(handle);
        return nullptr;
    }
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap) {
        DeleteObject(handle);
        return nullptr;
    }
    // The wrapper now owns the handle, and deleteBitmap releases both.
    bitmap->handle = handle;
    bitmap->width = section.dsBm.bmWidth;
    bitmap->height = section.dsBm.bmHeight;
    bitmap->bitCount = bits;
    bitmap->bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    return bitmap;
}

}  // namespace plat

namespace plat::detail {

// The resource helper also compiles the files in as data, for the headless
// backend; here the executable's own resources (its .rc) serve instead.
void registerBitmapResource(uint16_t, const unsigned char*, size_t)
{
}

}  // namespace plat::detail
