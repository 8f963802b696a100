#pragma once

#include <cstdint>
// Images as cairo sees them: a surface to paint and the region of pixels
// that take the mouse (every pixel that is not fully transparent).

#include <cairo.h>

#include "platform/Image.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

// A surface over the image's pixels; the image must outlive it. Null for an empty image.
SurfacePtr SurfaceOf(const Image& image);

// The pixels with at least minAlpha (1: any not fully transparent), offset
// by (dx, dy).
RegionPtr OpaqueRegion(const Image& image, int dx = 0, int dy = 0, std::uint8_t minAlpha = 1);

}  // namespace platform::gtk
