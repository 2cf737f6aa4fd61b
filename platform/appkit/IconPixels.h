// The window icon's pixels, made from the PNG renderings when the program is built, so that no
// image is decoded at start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct IconPixels
{
    int width;
    int height;
    // Row by row, one 0xAARRGGBB value per pixel (not premultiplied), as QImage::Format_ARGB32.
    const std::uint32_t *argb;
};

extern const IconPixels windowIconPixels[];
extern const std::size_t windowIconPixelsCount;

} // namespace platform
