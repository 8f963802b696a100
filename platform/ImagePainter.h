#pragma once
// Drawing into an Image: images scaled with their alpha, rectangles of
// colour and one block of text, clipped to its box, regular or bold, in
// points or pixels, underlined or not; and the size a text will take. Text goes through Pango,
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
    int pointSize = 9;  // points at 96 dots per inch, as the skin was drawn
    int pixelSize = 0;  // when above 0: the size in pixels instead of points
    bool bold = false;
    bool underline = false;  // a line under the text, in its colour
    Rgb colour;
    bool wrap = true;  // false: one line, cut at the box's edges
};

struct TextSize {
    int width = 0;
    int height = 0;  // of one line for a text without line breaks
    bool operator==(const TextSize&) const = default;
};

// Straight (not premultiplied) colour with alpha, 0xAARRGGBB.
void FillRect(Image& target, const Rect& rect, std::uint32_t argb);

// Draws source scaled into dest, over what is there, keeping its alpha.
void DrawImageScaled(Image& target, const Image& source, const Rect& dest);

// Draws text from the box's top-left corner, wrapped at the box's width when
// the style says so; nothing is drawn outside the box. UTF-8 text.
void DrawTextInBox(Image& target, const std::string& text, const Rect& box, const TextStyle& style);

// The size the text takes in this style without wrapping (its lines at
// line feeds), in whole pixels rounded up: the width of the widest line.
TextSize MeasureText(const std::string& text, const TextStyle& style);

}  // namespace platform
