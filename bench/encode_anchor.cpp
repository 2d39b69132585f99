// The anchor of bkmtool's render benchmark: libpng encoding one picture
// alone, in memory. encode_anchor PICTURE.png REPS prints, for libpng's
// default settings and for the settings bkmtool uses (unfiltered, zlib level
// 3), the median seconds of one encode of the picture's 8-bit RGBA rows.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// libpng's write callback: the io pointer is the vector that encodeSeconds passes to
// png_set_write_fn, and each piece is added at its end.
void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Has to exist though memory needs no flush: given a null flush function, libpng's default would
// treat the io pointer as a FILE.
void flushNothing(png_structp)
{
}

// The time covers creating and destroying libpng's structs and growing the output; the vector is
// freed after the clock is read.
double encodeSeconds(const std::vector<png_bytep>& rows, png_uint_32 width, bool ourSettings)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here with a nonzero value, and the program ends without touching
    // the half-written state.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "encode_anchor: libpng failed\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, png_uint_32(rows.size()), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (ourSettings) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 3);
    }
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: encode_anchor PICTURE.png REPS\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "encode_anchor: cannot read %s\n", argv[1]);
        return 1;
    }
    // Set before PNG_IMAGE_SIZE, which depends on it; libpng then converts the picture to four
    // bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Row stride 0 means lines without padding, so row y starts at y * width * 4.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return 1;
    std::vector<png_bytep> rows(image.height);
    for (png_uint_32 y = 0; y < image.height; ++y)
        rows[y] = &pixels[size_t(y) * image.width * 4];
    // Text that is not a number gives 0 and so one run, which keeps times from being empty below.
    const int reps = std::max(1, std::atoi(argv[2]));
    for (bool ours : {false, true}) {
        std::vector<double> times;
        for (int i = 0; i < reps; ++i)
            times.push_back(encodeSeconds(rows, image.width, ours));
        std::sort(times.begin(), times.end());
        // With an even count this is the upper middle: of 4 times, the third smallest.
        std::printf("%s %.6f\n", ours ? "same_settings" : "default", times[times.size() / 2]);
    }
    return 0;
}
