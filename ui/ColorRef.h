#pragma once
// Colours as the controls are given them: 0x00BBGGRR values (blue in the
// high byte), as the plan view's colours are written.

#include <cstdint>

#include "platform/ImagePainter.h"

namespace ui {

using COLORREF = std::uint32_t;

// The "no background" value of a text control's background colour.
inline constexpr COLORREF kTransparentColour = 0xFFFFFFFF;

inline constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<COLORREF>(red) | static_cast<COLORREF>(green) << 8 | static_cast<COLORREF>(blue) << 16;
}

inline constexpr platform::Rgb RgbOf(COLORREF colour) {
    return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}

// The opaque 0xAARRGGBB of FillRect.
inline constexpr std::uint32_t ArgbOf(COLORREF colour) {
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The light ground of the plan view's panel: RGB(241, 248, 254).
inline constexpr COLORREF kPlanGround = 0xFEF8F1;

}  // namespace ui
