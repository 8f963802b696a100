// The shapes of the skin's real frames on a real display: where a frame
// takes the mouse and (without a compositor, as here) where it shows are
// exactly the regions worked out pixel by pixel from its look and its shown
// children, after the frame opens and after its look and its parts change.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/skin/skin_catalogue.h"
#include "ui/CommonDlg.h"
#include "ui/PngBtn.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::WaitFor;

struct RegionDeleter {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDeleter>;

// The pixels with at least minAlpha, one rectangle per run per row, each
// pixel asked through the image's bounds-checked PixelAt.
RegionPtr PixelByPixel(const platform::Image& image, std::uint8_t minAlpha) {
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < image.Height(); ++y) {
        int x = 0;
        while (x < image.Width()) {
            while (x < image.Width() && image.AlphaAt(x, y) < minAlpha) ++x;
            const int start = x;
            while (x < image.Width() && image.AlphaAt(x, y) >= minAlpha) ++x;
            if (x > start) runs.push_back({start, y, x - start, 1});
        }
    }
    return RegionPtr(cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size())));
}

struct Shapes {
    RegionPtr input;
    RegionPtr shown;
};

// The frame's shapes worked out from scratch: the look's regions and the
// rectangles of the children shown (a child shows only within the extents of
// the look's half-opaque pixels).
Shapes Expected(const platform::Image& look, const std::vector<platform::Rect>& shownChildren, int width, int height) {
    Shapes shapes{PixelByPixel(look, 1), PixelByPixel(look, 128)};
    cairo_rectangle_int_t extents{0, 0, width, height};
    if (!cairo_region_is_empty(shapes.shown.get())) cairo_region_get_extents(shapes.shown.get(), &extents);
    RegionPtr within(cairo_region_create_rectangle(&extents));
    for (const platform::Rect& child : shownChildren) {
        cairo_rectangle_int_t area{child.x, child.y, child.width, child.height};
        cairo_region_union_rectangle(shapes.input.get(), &area);
        RegionPtr part(cairo_region_create_rectangle(&area));
        cairo_region_intersect(part.get(), within.get());
        cairo_region_union(shapes.shown.get(), part.get());
    }
    return shapes;
}

// A region's rectangles in the display's order, as the frame's shapes come.
std::vector<platform::Rect> RectsOf(const cairo_region_t* region) {
    std::vector<platform::Rect> rects;
    for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    return rects;
}

// A frame of the skin with the parts a frame has: close and minimise parts
// at its top right, one part hidden and one reaching out over its edge.
class SkinFrame : public CCommonDlg {
public:
    SkinFrame(std::string background, int width, int height)
        : CCommonDlg(0, "SkinFrame"), background_(std::move(background)), width_(width), height_(height) {}

    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage(background_);
        SetTitle("Lexmora 形状");
        DrawFrame(60, 40, width_, height_);
        for (auto [part, base] : {std::pair{&quit, "quit"}, std::pair{&min, "min"}, std::pair{&hidden, "menu"},
                                  std::pair{&outside, "help"}}) {
            part->SetNormalImage(GetImageFolder() + base + "1.png");
            part->SetPressedImage(GetImageFolder() + base + "2.png");
            part->SetHoverImage(GetImageFolder() + base + "3.png");
            part->Create(Handle());
        }
        Place(quit, width_ - 50, 0, true);
        Place(min, width_ - 80, 0, true);
        Place(hidden, width_ / 2, height_ / 2, false);
        Place(outside, -10, height_ - 12, true);
        return true;
    }

    void Place(CPngBtn& part, int x, int y, bool shown) {
        const platform::Rect size = part.GetWindowRect();
        part.MoveWindow(x, y, size.width, size.height);
        part.ShowWindow(shown);
    }

    // The children's rectangles that the display shows: visible, and not
    // wholly outside the frame.
    std::vector<platform::Rect> ShownChildren() const {
        std::vector<platform::Rect> shown;
        for (const CPngBtn* part : {&quit, &min, &hidden, &outside}) {
            const platform::Rect r = part->GetWindowRect();
            const int right = std::min(r.x + r.width, width_);
            const int bottom = std::min(r.y + r.height, height_);
            if (part->IsWindowVisible() && right > std::max(r.x, 0) && bottom > std::max(r.y, 0)) shown.push_back(r);
        }
        return shown;
    }

    CPngBtn quit, min, hidden, outside;

private:
    std::string background_;
    int width_;
    int height_;
};

void ExpectShapesOf(SkinFrame& frame, int width, int height) {
    std::optional<platform::gtk::FrameShapeRects> shapes;
    ASSERT_TRUE(WaitFor([&] { return (shapes = platform::gtk::FrameShapesOf(frame)).has_value(); }, 5s));
    const Shapes expected = Expected(frame.GetLayeredContent(), frame.ShownChildren(), width, height);
    EXPECT_FALSE(shapes->input.empty());
    EXPECT_EQ(shapes->input, RectsOf(expected.input.get()));
    ASSERT_TRUE(shapes->shown.has_value()) << "no compositor runs here";
    EXPECT_EQ(*shapes->shown, RectsOf(expected.shown.get()));
}

TEST(FrameShapes, AreTheRegionsWorkedOutPixelByPixelOnTheSkinsFrames) {
    int frames = 0;
    for (const lexmora_test::SkinImage& image : lexmora_test::SkinImages()) {
        if (image.part || image.width < 300) continue;  // the frame backgrounds
        SCOPED_TRACE(image.name);
        ++frames;
        SkinFrame frame(image.name, image.width, image.height);
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
        ExpectShapesOf(frame, image.width, image.height);

        // Changes of one loop turn: a part moves, one shows, one hides, the look changes.
        frame.Place(frame.min, image.width - 120, 4, true);
        frame.Place(frame.hidden, 30, 30, true);
        frame.Place(frame.outside, -10, image.height - 12, false);
        frame.SetTitle("另一个标题 Lexmora");
        frame.DrawFrame(60, 40, image.width, image.height);
        ExpectShapesOf(frame, image.width, image.height);
    }
    EXPECT_EQ(frames, 6);
}

}  // namespace
