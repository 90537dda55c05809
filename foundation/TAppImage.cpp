/*
 * Resizes a PNG to a given height in proportion by decoding it to RGBA, copying the nearest source
 * pixels and writing a new file. ResizePNGImage runs LoadPicture, Stretch and SavePicture in that
 * order, passing a Picture along, and returns false as soon as a step fails. Without MV_HAVE_PNG
 * it does nothing but return false.
 */
#include "foundation/TApp.h"

#include <cmath>
#include <vector>

#ifdef MV_HAVE_PNG
#include <png.h>
#endif

namespace mv {
namespace {

#ifdef MV_HAVE_PNG
constexpr int kChannels = 4;  // RGBA

// Rows lie one after another without padding, so `pixels` holds width * height * kChannels bytes.
// Stretch computes its indexes from this layout.
struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> pixels;
};

bool LoadPicture(const std::filesystem::path& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE is used, because the buffer size depends on it;
    // the header read above has already supplied width and height.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

/// Draws `source` stretched into a picture of `width` x `height` (nearest pixel).
Picture Stretch(const Picture& source, png_uint_32 width, png_uint_32 height) {
    Picture target{width, height, std::vector<png_byte>(std::size_t{width} * height * kChannels)};
    for (png_uint_32 y = 0; y < height; ++y) {
        // Scaling 4 rows down to 2 takes source rows 0 and 2. As y stays below `height`, the
        // result stays below source.height; the 64-bit product keeps large pictures from
        // overflowing.
        const png_uint_32 sy = static_cast<png_uint_32>(std::uint64_t{y} * source.height / height);
        for (png_uint_32 x = 0; x < width; ++x) {
            const png_uint_32 sx = static_cast<png_uint_32>(std::uint64_t{x} * source.width / width);
            const png_byte* from = &source.pixels[(std::size_t{sy} * source.width + sx) * kChannels];
            std::copy(from, from + kChannels, &target.pixels[(std::size_t{y} * width + x) * kChannels]);
        }
    }
    return target;
}

bool SavePicture(const Picture& picture, const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    // The 0 after the pixels is the row stride, which tells libpng that the rows are tightly
    // packed.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}
#endif

}  // namespace

bool TApp::ResizePNGImage(const std::filesystem::path& path, int newHeight,
                          const std::filesystem::path& destinationPath) {
#ifdef MV_HAVE_PNG
    Picture source;
    if (newHeight <= 0 || !LoadPicture(path, source) || source.height == 0) return false;
    // A 300 x 200 source with newHeight 100 gives factor 2 and thus 150 x 100.
    const double factor = static_cast<double>(source.height) / newHeight;
    // Rounds half to even, as the platform's rounding does.
    const double width = std::nearbyint(source.width / factor), height = std::nearbyint(source.height / factor);
    // A very narrow source can round to no width at all: 1 x 1000 at height 100 would be 0.1
    // pixels wide, and is refused.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return false;
    return SavePicture(Stretch(source, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height)),
                       destinationPath);
#else
    (void)path, (void)newHeight, (void)destinationPath;
    return false;
#endif
}

}  // namespace mv
