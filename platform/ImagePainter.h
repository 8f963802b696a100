#pragma once
// Drawing into an Image: images scaled with their alpha, rectangles of
// colour and one block of text, clipped to its box. Text goes through Pango,
// so a font that lacks a character falls back to one that has it (the skin
// names "宋体"; a CJK font of the system stands in for it). Needs no display.
// UI thread (fontconfig and Pango are not used from other threads here).

#include <cstdint>
#include <string>

#include "platform/Image.h"
#include "platform/Window.h"

namespace platform {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct TextStyle {
    std::string family = "宋体";
    int pointSize = 9;   // points at 96 dots per inch, as the skin was drawn
    Rgb colour;
    bool wrap = true;    // false: one line, cut at the box's edges
};

// Straight (not premultiplied) colour with alpha, 0xAARRGGBB.
void FillRect(Image& target, const Rect& rect, std::uint32_t argb);

// Draws source scaled into dest, over what is there, keeping its alpha.
void DrawImageScaled(Image& target, const Image& source, const Rect& dest);

// Draws text from the box's top-left corner, wrapped at the box's width when
// the style says so; nothing is drawn outside the box. UTF-8 text.
void DrawTextInBox(Image& target, const std::string& text, const Rect& box, const TextStyle& style);

}  // namespace platform
