#include "picture.h"

#include "jovassert.h"

#include <png.h>

#include <algorithm>
#include <cmath>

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
        span.first = int32_t(std::floor(begin));
        for (int32_t s = span.first; s < srcSide && s < end; ++s) {
            const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
            span.weights.push_back(covered);
        }
    }
    return spans;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flushNothing(png_structp)
{
}

}  // namespace

int32_t scaledSide(int32_t side, double scale)
{
    return std::max(1, int32_t(std::lround(side * scale)));
}

void scaleAreaAverage(const Image& src, Image& thumbnail)
{
    JOV_ASSERT(src.getChannels() == 4 && thumbnail.getChannels() == 4);
    JOV_ASSERT(thumbnail.getWidth() <= src.getWidth() && thumbnail.getHeight() <= src.getHeight());
    const std::vector<Span> columns = areaSpans(src.getWidth(), thumbnail.getWidth());
    const std::vector<Span> rows = areaSpans(src.getHeight(), thumbnail.getHeight());
    const double area = double(src.getWidth()) / thumbnail.getWidth() * double(src.getHeight()) / thumbnail.getHeight();
    // One band of source rows averaged across, then down.
    std::vector<double> across(size_t(thumbnail.getWidth()) * 4);
    std::vector<double> sum(across.size());
    for (int32_t y = 0; y < thumbnail.getHeight(); ++y) {
        const Span& rowSpan = rows[size_t(y)];
        std::fill(sum.begin(), sum.end(), 0.0);
        for (size_t k = 0; k < rowSpan.weights.size(); ++k) {
            // Picture row r (from the top) is line height - 1 - r.
            const uint8_t* line = src.getLinePtr(src.getHeight() - 1 - (rowSpan.first + int32_t(k)));
            for (int32_t x = 0; x < thumbnail.getWidth(); ++x) {
                const Span& columnSpan = columns[size_t(x)];
                double channel[4] = {0, 0, 0, 0};
                for (size_t j = 0; j < columnSpan.weights.size(); ++j) {
                    const uint8_t* pixel = line + size_t(columnSpan.first + int32_t(j)) * 4;
                    for (int c = 0; c < 4; ++c)
                        channel[c] += columnSpan.weights[j] * pixel[c];
                }
                for (int c = 0; c < 4; ++c)
                    sum[size_t(x) * 4 + size_t(c)] += rowSpan.weights[k] * channel[c];
            }
        }
        uint8_t* out = thumbnail.getLinePtr(thumbnail.getHeight() - 1 - y);
        for (size_t i = 0; i < sum.size(); ++i)
            out[i] = uint8_t(std::clamp(std::lround(sum[i] / area), 0L, 255L));
    }
}

bool encodePng(const Image& picture, std::vector<uint8_t>& png, std::string& reason)
{
    JOV_ASSERT(picture.getChannels() == 4);
    png.clear();
    png.reserve(size_t(picture.getWidth()) * size_t(picture.getHeight()) / 4);
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    if (!writer.info) {
        reason = "out of memory for the PNG encoder";
        return false;
    }
    // Row pointers top row first: picture row r is line height - 1 - r.
    std::vector<png_bytep> rows(size_t(picture.getHeight()));
    for (int32_t r = 0; r < picture.getHeight(); ++r)
        rows[size_t(r)] = picture.getLinePtr(picture.getHeight() - 1 - r);
    if (setjmp(png_jmpbuf(writer.png))) {
        reason = "the PNG encoder failed";
        return false;
    }
    png_set_write_fn(writer.png, &png, appendBytes, flushNothing);
    png_set_IHDR(writer.png, writer.info, png_uint_32(picture.getWidth()), png_uint_32(picture.getHeight()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A canvas repeats its tiles along each row, which deflate finds best
    // unfiltered; a low level keeps most of that gain at a fraction of the
    // time libpng's adaptive filters and level 6 take.
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(writer.png, 3);
    png_write_info(writer.png, writer.info);
    // The image holds blue, green, red, alpha.
    png_set_bgr(writer.png);
    png_write_image(writer.png, rows.data());
    png_write_end(writer.png, nullptr);
    return true;
}
