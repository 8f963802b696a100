#pragma once
// Windows of other processes on the test's display, as xdotool sees them:
// where the visible windows of a title are, and waiting on the real clock
// (the program under test has a UI loop of its own).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Image.h"
#include "platform/Window.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"

namespace lexmora_test {

// Waits on the real clock, without running this process's UI loop.
inline bool WaitOnClock(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// The places of the visible windows with exactly this title.
inline std::vector<platform::Rect> VisibleWindowsTitled(const std::string& title) {
    std::vector<platform::Rect> windows;
    // A window may close between xdotool's search and its geometry query,
    // which then fails after the others' values: only a window whose every
    // value came is taken, each on its own.
    std::istringstream lines(ProgramOutputOf(
        {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$", "getwindowgeometry", "--shell", "%@"},
        true));
    platform::Rect rect;
    int seen = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "WINDOW") {
            rect = {};
            seen = 0;
        }
        if (key == "X") rect.x = value, seen |= 1;
        if (key == "Y") rect.y = value, seen |= 2;
        if (key == "WIDTH") rect.width = value, seen |= 4;
        if (key == "HEIGHT") {
            rect.height = value;
            if ((seen | 8) == 15) windows.push_back(rect);
            seen = 0;
        }
    }
    return windows;
}

// What the screen shows in the area (screen coordinates); empty when it
// could not be read.
inline platform::Image ScreenImage(const platform::Rect& area) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lexmora-screen-" + std::to_string(::getpid()) + ".png")).string();
    if (!platform::gtk::SaveScreenArea(area, path)) return {};
    platform::Image image = platform::Image::LoadPng(path);
    std::filesystem::remove(path);
    return image;
}

// Whether the screen shows dark text somewhere in the area (a typed name,
// password dots, a message): a window of another program has drawn it.
inline bool ShowsInk(const platform::Rect& area) {
    const platform::Image image = ScreenImage(area);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t p = image.PixelAt(x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 110) return true;
        }
    }
    return false;
}

inline std::optional<platform::Rect> VisibleWindowOfSize(const std::string& title, int width, int height) {
    for (const platform::Rect& rect : VisibleWindowsTitled(title)) {
        if (rect.width == width && rect.height == height) return rect;
    }
    return std::nullopt;
}

}  // namespace lexmora_test
