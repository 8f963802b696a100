// The gallery: each frame of the real skin drawn the way the program draws
// it (CCommonDlg for the background and title, CPngBtn for the parts with
// their texts) with its parts at the places the windows give them, on a
// desktop-coloured ground. The composites are left in artifacts/skin/ for a
// person to look at; the checks here are what can be told by pixels: every
// visible pixel of a part lies on the frame's solid body, every titled
// frame's title has one size and margin, and nothing of a frame is left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindowLayout.h"
#include "app/RegisterDlg.h"
#include "app/Tip_Dlg.h"
#include "app/UserLine.h"
#include "data/app/PathConfig.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "pages/DownLoadBook_Dlg.h"
#include "pages/StudyScheme_Dlg.h"
#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "tests/skin/skin_catalogue.h"
#include "ui/CommonDlg.h"
#include "ui/PngBtn.h"
#include "ui/SkinFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMargin = 24;  // desktop around a frame
constexpr std::uint32_t kDesktop = 0xFF8C99A6;

enum class State { Normal, Pressed, Hover };

// One part as a window places it: image base name (or one file for the text
// lines), where it goes in the frame, which look it shows, and its text.
struct PartPlace {
    PartPlace(std::string image_, platform::Point at_, State state_ = State::Normal, std::string text_ = {},
              platform::Rgb colour_ = {}, int textWidth_ = 180)
        : image(std::move(image_)),
          at(at_),
          state(state_),
          text(std::move(text_)),
          colour(colour_),
          textWidth(textWidth_) {}
    std::string image;  // base name, or a file name ending in ".png" used as normal and hover image
    platform::Point at;
    State state;
    std::string text;
    platform::Rgb colour;
    int textWidth;
};

// A frame as the frames set themselves up: background, optional title (the
// titled frames draw themselves, below).
class GalleryFrame : public CCommonDlg {
public:
    struct Look {
        std::string background;
        int width;
        int height;
        std::string title;
    };
    explicit GalleryFrame(Look look) : look_(std::move(look)) {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage(look_.background);
        SetTitle(look_.title);
        DrawFrame(0, 0, look_.width, look_.height);
        return true;
    }

private:
    Look look_;
};

fs::path GalleryFolder() {
    const char* folder = std::getenv("LEXMORA_ARTIFACTS");
    fs::path path = fs::path(folder && *folder ? folder : LEXMORA_ARTIFACTS_DEFAULT) / "skin";
    fs::create_directories(path);
    return path;
}

class Gallery : public ::testing::Test {
protected:
    // The textbook choice's page, made with its frame's parts, signs its
    // window up with the session for download progress.
    void TearDown() override { CUser::DestroyInstance(); }

    // The part's look, drawn by the part itself.
    platform::Image DrawPart(const CCommonDlg& frame, const PartPlace& place) {
        CPngBtn part;
        const std::string folder = frame.GetImageFolder();
        if (place.image.ends_with(".png")) {
            part.SetNormalImage(folder + place.image);
            part.SetHoverImage(folder + place.image);
        } else {
            part.SetNormalImage(folder + place.image + "1.png");
            part.SetPressedImage(folder + place.image + "2.png");
            part.SetHoverImage(folder + place.image + "3.png");
        }
        part.SetText(place.text);
        part.SetTextColor(place.colour.red, place.colour.green, place.colour.blue);
        part.SetTextWidth(place.textWidth);
        EXPECT_TRUE(part.Create(frame.Handle())) << place.image;
        if (place.state == State::Pressed) part.SetPressed();
        if (place.state == State::Hover)
            part.OnMessage(platform::WM_MOUSEMOVE, 0, platform::Param::Of(platform::Point{2, 2}));
        loop->RunPending();
        platform::Image image = part.GetLayeredContent();
        EXPECT_FALSE(image.IsEmpty()) << place.image << " drew nothing";
        return image;
    }

    // Draws the frame and its parts on the desktop, checks that the parts
    // sit on the frame's body, and saves the composite.
    platform::Image Compose(const GalleryFrame::Look& look, const std::vector<PartPlace>& parts,
                            const std::function<void(platform::Image&)>& drawOnFrame = nullptr) {
        GalleryFrame frame(look);
        EXPECT_TRUE(frame.Create());
        platform::Image body = frame.GetLayeredContent();
        EXPECT_EQ(body.Width(), look.width);
        if (drawOnFrame) drawOnFrame(body);
        platform::Image canvas(look.width + 2 * kMargin, look.height + 2 * kMargin);
        platform::FillRect(canvas, {0, 0, canvas.Width(), canvas.Height()}, kDesktop);
        platform::DrawImageScaled(canvas, body, {kMargin, kMargin, body.Width(), body.Height()});
        for (const PartPlace& place : parts) {
            const platform::Image image = DrawPart(frame, place);
            ExpectOnTheBody(body, image, place);
            platform::DrawImageScaled(canvas, image,
                                      {kMargin + place.at.x, kMargin + place.at.y, image.Width(), image.Height()});
        }
        return canvas;
    }

    static void ExpectOnTheBody(const platform::Image& body, const platform::Image& part, const PartPlace& place) {
        int off = 0;
        for (int y = 0; y < part.Height(); ++y) {
            for (int x = 0; x < part.Width(); ++x) {
                if (part.AlphaAt(x, y) < 128) continue;
                if (body.AlphaAt(place.at.x + x, place.at.y + y) < 255) ++off;
            }
        }
        EXPECT_EQ(off, 0) << place.image << " at " << place.at.x << "," << place.at.y
                          << ": visible pixels off the frame's body";
    }

    static void Save(const platform::Image& image, const std::string& name) {
        EXPECT_TRUE(image.SavePng((GalleryFolder() / name).string())) << name;
    }

    platform::ScopedUiLoop loop;
    ui::ScopedSkinFolder skin{CPathConfig::GetInstance().GetSkinDir()};
};

platform::TextStyle Style(int points, platform::Rgb colour) {
    platform::TextStyle style;
    style.pointSize = points;
    style.colour = colour;
    return style;
}

// The main window's parts at their places, from the window's own layout
// table, the textbook tab selected as at the start and the today tab under
// the mouse.
std::vector<PartPlace> MainWindowParts() {
    namespace mw = app::mainwindow;
    std::vector<PartPlace> places;
    for (const mw::Part part : mw::kParts) {
        const mw::PartLook look = mw::LookOf(part);
        const platform::Rect rect = mw::RectOf(part);
        std::string text;
        if (part == mw::Part::User) text = app::UserLineText("小明", false);
        if (part == mw::Part::Status) text = Settings::Slogan();
        if (part == mw::Part::Version) text = Settings::ContactText();
        const State state = part == mw::Part::Books        ? State::Pressed
                            : part == mw::Part::TodayWords ? State::Hover
                                                           : State::Normal;
        const platform::Rgb colour{static_cast<std::uint8_t>(look.red), static_cast<std::uint8_t>(look.green),
                                   static_cast<std::uint8_t>(look.blue)};
        places.emplace_back(look.image, platform::Point{rect.x, rect.y}, state, text, colour, look.textWidth);
    }
    return places;
}

// Index of a part in MainWindowParts().
std::size_t PlaceOf(app::mainwindow::Part part) {
    std::size_t i = 0;
    while (app::mainwindow::kParts[i] != part) ++i;
    return i;
}

// The plan view's caption and chart as the plan-chart controls paint them:
// lumps of 11 x 11 at a pitch of 12 from (6, 1), edge strips on the left and
// at the bottom, all on the view's light ground.
void DrawPlanView(platform::Image& target, platform::Point at, const std::vector<std::string>& lumps,
                  const std::string& folder) {
    const std::uint32_t ground = 0xFFF1F8FE;  // RGB(241, 248, 254)
    platform::FillRect(target, {at.x, at.y, 202, 198}, 0xFFFFFFFF);
    platform::FillRect(target, {at.x, at.y, 150, 24}, ground);
    platform::TextStyle caption = Style(9, {0, 0, 0});
    platform::DrawTextInBox(target, "本单元单词学习状态", {at.x + 6, at.y + 5, 144, 15}, caption);
    const platform::Image edge = platform::Image::LoadPng(folder + "rightBg_top.png");
    platform::DrawImageScaled(target, edge, {at.x, at.y, 2, 24});

    const platform::Rect chart{at.x, at.y + 24, 202, 174};
    platform::FillRect(target, chart, ground);
    if (lumps.empty()) {
        platform::DrawImageScaled(target, platform::Image::LoadPng(folder + "noColorLump.png"), chart);
    }
    int x = 1;
    int y = 1;
    const int left = 5;
    const int right = chart.width;
    for (const std::string& lump : lumps) {
        int lumpLeft;
        if (x > right - 16) {
            lumpLeft = left + 1;
            y += 12;
            x = 13;
        } else {
            lumpLeft = x + left;
            x += 12;
        }
        platform::DrawImageScaled(target, platform::Image::LoadPng(folder + lump),
                                  {chart.x + lumpLeft, chart.y + y, 11, 11});
    }
    platform::DrawImageScaled(target, edge, {chart.x, chart.y, 2, chart.height});
    platform::DrawImageScaled(target, platform::Image::LoadPng(folder + "rihtBg_botom.png"),
                              {chart.x + 1, chart.y + chart.height - 2, chart.width, 2});
}

TEST_F(Gallery, MainWindow) {
    std::vector<std::string> lumps;
    for (int i = 0; i < 40; ++i)
        lumps.push_back(i < 17 ? "green.png" : i < 22 ? "red.png" : i < 24 ? "yellow.png" : "blue.png");
    const std::string folder = CPathConfig::GetInstance().GetSkinDir() + "img/";
    const platform::Image shot = Compose({"bg1.png", 802, 502, ""}, MainWindowParts(), [&](platform::Image& body) {
        DrawPlanView(body, {590, 85}, lumps, folder);
    });
    Save(shot, "main_window.png");
}

TEST_F(Gallery, MainWindowWithAnEmptyPlanChart) {
    const std::string folder = CPathConfig::GetInstance().GetSkinDir() + "img/";
    namespace mw = app::mainwindow;
    std::vector<PartPlace> parts = MainWindowParts();
    parts[PlaceOf(mw::Part::Books)].state = State::Normal;
    parts[PlaceOf(mw::Part::TodayWords)].state = State::Pressed;  // today's review selected
    parts[PlaceOf(mw::Part::Quit)].state = State::Hover;          // the close part under the mouse
    const platform::Image shot = Compose({"bg1.png", 802, 502, ""}, parts, [&](platform::Image& body) {
        DrawPlanView(body, {590, 85}, {}, folder);
    });
    Save(shot, "main_window_empty_plan.png");
}

TEST_F(Gallery, LoginFrame) {
    const int w = 382;
    Save(Compose({"bg2.png", w, 290, ""}, {{"login_min", {w - 75, 0}}, {"login_quit", {w - 50, 0}, State::Hover}}),
         "login.png");
}

// ---- The titled frames, drawn by the frames themselves ----

// Where a frame's title shows: the box of its white pixels on the brand band.
struct TitleInk {
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    int Height() const { return bottom - top + 1; }
};

TitleInk InkOfTitle(const platform::Image& frame, int bandBottom) {
    TitleInk ink;
    for (int y = 0; y < bandBottom; ++y) {
        for (int x = 0; x < frame.Width() / 2; ++x) {
            const std::uint32_t p = frame.PixelAt(x, y);
            const bool white = (p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 &&
                               (p & 0xFF) > 200;
            if (!white) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (ink.top < 0) ink.top = y;
            ink.right = std::max(ink.right, x);
            ink.bottom = y;
        }
    }
    return ink;
}

struct TitledFrame {
    const char* name;
    int bandBottom;  // the brand band runs from 3 down to here
    std::function<std::unique_ptr<CCommonDlg>()> make;
};

const std::vector<TitledFrame>& TitledFrames() {
    static const std::vector<TitledFrame> frames = {
        {"registration", 28, [] { return std::make_unique<CRegisterDlg>(); }},
        {"plan_editor", 30,
         [] {
             auto frame = std::make_unique<CStudyScheme_Dlg>();
             frame->SetTitleText("创建计划");
             return frame;
         }},
        {"textbook_choice", 30, [] { return std::make_unique<CDownLoadBook_Dlg>(); }},
    };
    return frames;
}

// Each titled frame with its quit part, as it opens.
TEST_F(Gallery, TitledFrames) {
    for (const TitledFrame& titled : TitledFrames()) {
        SCOPED_TRACE(titled.name);
        const std::unique_ptr<CCommonDlg> frame = titled.make();
        ASSERT_TRUE(frame->Create());
        const platform::Image body = frame->GetLayeredContent();
        platform::Image canvas(body.Width() + 2 * kMargin, body.Height() + 2 * kMargin);
        platform::FillRect(canvas, {0, 0, canvas.Width(), canvas.Height()}, kDesktop);
        platform::DrawImageScaled(canvas, body, {kMargin, kMargin, body.Width(), body.Height()});
        const PartPlace quit{"quit", {body.Width() - 50, 0}};
        const platform::Image part = DrawPart(*frame, quit);
        ExpectOnTheBody(body, part, quit);
        platform::DrawImageScaled(canvas, part, {kMargin + quit.at.x, kMargin, part.Width(), part.Height()});
        Save(canvas, std::string(titled.name) + ".png");
    }
}

// The titles stand alike: the same size, as far from the frame's left edge,
// inside the band with room above and below.
TEST_F(Gallery, EveryFramesTitleHasTheSameSizeAndMargin) {
    std::vector<TitleInk> inks;
    std::vector<int> sizes;
    for (const TitledFrame& titled : TitledFrames()) {
        const std::unique_ptr<CCommonDlg> frame = titled.make();
        ASSERT_TRUE(frame->Create()) << titled.name;
        sizes.push_back(frame->GetFontSize());
        const TitleInk ink = InkOfTitle(frame->GetLayeredContent(), titled.bandBottom);
        ASSERT_GE(ink.left, 0) << titled.name << ": no title";
        EXPECT_GE(ink.left, 10) << titled.name << ": the title is flush against the frame's edge";
        EXPECT_GE(ink.top, 3 + 2) << titled.name;
        EXPECT_LE(ink.bottom, titled.bandBottom - 3) << titled.name << ": the title reaches the band's edge";
        inks.push_back(ink);
    }
    for (std::size_t i = 1; i < inks.size(); ++i) {
        SCOPED_TRACE(TitledFrames()[i].name);
        EXPECT_NEAR(inks[i].left, inks[0].left, 1) << "a left margin of its own";
        EXPECT_EQ(sizes[i], sizes[0]) << "a size of its own";
        EXPECT_NEAR(inks[i].top, inks[0].top, 2) << "a height in the band of its own";
    }
}

// The review preview as the window draws itself: its background with the
// six texts, a count of 12.
TEST_F(Gallery, ReviewPreview) {
    const int w = CTip_Dlg::kWidth;
    const int h = CTip_Dlg::kHeight;
    CTip_Dlg tip;
    tip.SetTip("明天(2025.6.3)", 12);
    ASSERT_TRUE(tip.Create());
    const platform::Image look = tip.GetLayeredContent();
    ASSERT_EQ(look.Width(), w);
    auto texts = [&](platform::Image& body) { platform::DrawImageScaled(body, look, {0, 0, w, h}); };
    const int x = w - w / 2;
    Save(Compose({"TodaywordsTip_bg.png", w, h, ""}, {{"quit", {w - 50, 0}}, {"ok", {x - 33, h - 38}, State::Hover}},
                 texts),
         "review_preview.png");
}

// Each part of the main window is placed at the size of its image.
TEST_F(Gallery, MainWindowPlacesEachPartAtItsImagesSize) {
    namespace mw = app::mainwindow;
    const std::string folder = CPathConfig::GetInstance().GetSkinDir() + "img/";
    for (const mw::Part part : mw::kParts) {
        const mw::PartLook look = mw::LookOf(part);
        const std::string file = look.image.ends_with(".png") ? look.image : look.image + "1.png";
        const platform::Image image = platform::Image::LoadPng(folder + file);
        const platform::Rect rect = mw::RectOf(part);
        EXPECT_EQ(image.Width(), rect.width) << file;
        EXPECT_EQ(image.Height(), rect.height) << file;
    }
}

// Every part in its three looks, normal, pressed and hover, on the ground it sits on.
TEST_F(Gallery, EveryPartInItsThreeLooks) {
    struct Row {
        std::string part;
        std::uint32_t ground;
    };
    const std::vector<Row> rows = {
        {"books", 0xFF2F6FDE},     {"todayWords", 0xFF2F6FDE}, {"unWords", 0xFF2F6FDE}, {"log", 0xFF2F6FDE},
        {"help", 0xFF2F6FDE},      {"menu", 0xFF2F6FDE},       {"min", 0xFF2F6FDE},     {"quit", 0xFF2F6FDE},
        {"login_min", 0xFF2F6FDE}, {"login_quit", 0xFF2F6FDE}, {"ok", 0xFFF5F7FA},
    };
    GalleryFrame frame({"bg2.png", 382, 290, ""});
    ASSERT_TRUE(frame.Create());
    const int cell = 80;
    platform::Image sheet(3 * cell + 16, static_cast<int>(rows.size()) * cell + 16);
    platform::FillRect(sheet, {0, 0, sheet.Width(), sheet.Height()}, 0xFFFFFFFF);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const State states[] = {State::Normal, State::Pressed, State::Hover};
        for (int s = 0; s < 3; ++s) {
            const platform::Image image = DrawPart(frame, {rows[i].part, {0, 0}, states[s]});
            const platform::Rect place{8 + s * cell, 8 + static_cast<int>(i) * cell, cell - 8, cell - 8};
            platform::FillRect(sheet, place, rows[i].ground);
            platform::DrawImageScaled(sheet, image,
                                      {place.x + (place.width - image.Width()) / 2,
                                       place.y + (place.height - image.Height()) / 2, image.Width(), image.Height()});
        }
    }
    Save(sheet, "parts.png");
}

}  // namespace
