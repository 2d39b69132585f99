#include "picture.h"

#include "jovassert.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// For each output index along one side: the source indices it covers and
// their weights (fractions of one source pixel), summing to src / out.
struct Span {
    int32_t first;
    std::vector<double> weights;
};

std::vector<Span> areaSpans(int32_t srcSide, int32_t outSide)
{
    std::vector<Span> spans(static_cast<size_t>(outSide));
    const double step = double(srcSide) / double(outSide);
    for (int32_t i = 0; i < outSide; ++i) {
        const double begin = i * step;
        const double end = i + 1 == outSide ? double(srcSide) : (i + 1) * step;
        Span& span = spans[size_t(i)];
        span.first = std::min(int32_t(std::floor(begin)), srcSide - 1);
        for (int32_t s = span.first; s < srcSide && s < end; ++s) {
            const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
            span.weights.push_back(covered);
        }
    }
    return spans;
}

// The source index under the centre of each output index.
std::vector<int32_t> nearestIndices(int32_t srcSide, int32_t outSide)
{
    std::vector<int32_t> indices(static_cast<size_t>(outSide));
    for (int32_t i = 0; i < outSide; ++i)
        indices[size_t(i)] = std::min(srcSide - 1, int32_t((int64_t(i) * 2 + 1) * srcSide / (int64_t(outSide) * 2)));
    return indices;
}

// Fills one output row (top first, 4 bytes a pixel as the image holds them).
using RowMaker = std::function<void(int32_t y, uint8_t* row)>;

// Picture row r (from the top) is line height - 1 - r.
const uint8_t* pictureRow(const Image& src, int32_t row)
{
    return src.getLinePtr(src.getHeight() - 1 - row);
}

RowMaker boxRows(const Image& src, int32_t width, int32_t height)
{
    auto columns = std::make_shared<std::vector<Span>>(areaSpans(src.getWidth(), width));
    auto rows = std::make_shared<std::vector<Span>>(areaSpans(src.getHeight(), height));
    auto sum = std::make_shared<std::vector<double>>(size_t(width) * 4);
    const double area = double(src.getWidth()) / width * double(src.getHeight()) / height;
    return [&src, columns, rows, sum, area, width](int32_t y, uint8_t* out) {
        const Span& rowSpan = (*rows)[size_t(y)];
        std::fill(sum->begin(), sum->end(), 0.0);
        for (size_t k = 0; k < rowSpan.weights.size(); ++k) {
            const uint8_t* line = pictureRow(src, rowSpan.first + int32_t(k));
            for (int32_t x = 0; x < width; ++x) {
                const Span& columnSpan = (*columns)[size_t(x)];
                double channel[4] = {0, 0, 0, 0};
                for (size_t j = 0; j < columnSpan.weights.size(); ++j) {
                    const uint8_t* pixel = line + size_t(columnSpan.first + int32_t(j)) * 4;
                    for (int c = 0; c < 4; ++c)
                        channel[c] += columnSpan.weights[j] * pixel[c];
                }
                for (int c = 0; c < 4; ++c)
                    (*sum)[size_t(x) * 4 + size_t(c)] += rowSpan.weights[k] * channel[c];
            }
        }
        for (size_t i = 0; i < sum->size(); ++i)
            out[i] = uint8_t(std::clamp(std::lround((*sum)[i] / area), 0L, 255L));
    };
}

RowMaker nearestRows(const Image& src, int32_t width, int32_t height)
{
    auto columns = std::make_shared<std::vector<int32_t>>(nearestIndices(src.getWidth(), width));
    auto rows = std::make_shared<std::vector<int32_t>>(nearestIndices(src.getHeight(), height));
    return [&src, columns, rows, width](int32_t y, uint8_t* out) {
        const uint8_t* line = pictureRow(src, (*rows)[size_t(y)]);
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(out + size_t(x) * 4, line + size_t((*columns)[size_t(x)]) * 4, 4);
    };
}

// libpng's libraries print their messages unless given functions of their
// own: these keep the error for the reason and drop the warnings.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[256] = "";
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void keepError(png_structp png, png_const_charp message)
{
    PngWriter* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->error, sizeof writer->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void dropWarning(png_structp, png_const_charp)
{
}

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void flushNothing(png_structp)
{
}

// Kept apart so that no local changed after setjmp is used after the jump.
bool writeRows(PngWriter& writer, int32_t width, int32_t height, const RowMaker& makeRow, std::vector<uint8_t>& row,
               std::string& png)
{
    if (setjmp(png_jmpbuf(writer.png)))
        return false;
    png_set_write_fn(writer.png, &png, appendBytes, flushNothing);
    png_set_IHDR(writer.png, writer.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A canvas repeats its tiles along each row, which deflate finds best
    // unfiltered; a low level keeps most of that gain at a fraction of the
    // time libpng's adaptive filters and level 6 take.
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(writer.png, 3);
    png_write_info(writer.png, writer.info);
    // The image holds blue, green, red, alpha.
    png_set_bgr(writer.png);
    for (int32_t y = 0; y < height; ++y) {
        makeRow(y, row.data());
        png_write_row(writer.png, row.data());
    }
    png_write_end(writer.png, nullptr);
    return true;
}

}  // namespace

int32_t scaledSide(int32_t side, double scale)
{
    return std::max(1, int32_t(std::lround(side * scale)));
}

bool encodeScaledPng(const Image& picture, int32_t width, int32_t height, ScaleFilter filter, std::string& png,
                     std::string& reason)
{
    JOV_ASSERT(picture.getChannels() == 4 && width > 0 && height > 0);
    RowMaker makeRow;
    if (width == picture.getWidth() && height == picture.getHeight())
        makeRow = [&picture, width](int32_t y, uint8_t* out) {
            std::memcpy(out, pictureRow(picture, y), size_t(width) * 4);
        };
    else if (filter == ScaleFilter::Box)
        makeRow = boxRows(picture, width, height);
    else
        makeRow = nearestRows(picture, width, height);
    png.clear();
    png.reserve(std::min<size_t>(size_t(width) * size_t(height) / 4, size_t(64) << 20));
    std::vector<uint8_t> row(size_t(width) * 4);
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, keepError, dropWarning);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    if (!writer.info) {
        reason = "out of memory for the PNG encoder";
        return false;
    }
    if (!writeRows(writer, width, height, makeRow, row, png)) {
        reason = std::string("the PNG encoder failed: ") + writer.error;
        return false;
    }
    return true;
}
