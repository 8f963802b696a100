// Message boxes as GTK dialogs: asked from a worker, shown on the UI thread,
// answered on the screen.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/gtk/gtk_fixture.h"

namespace {

using lexmora_test::WaitFor;

TEST(MessageBoxOnDisplay, AWorkersQuestionIsAnsweredOnTheScreen) {
    std::atomic<int> answer{0};
    platform::Worker worker("asker");
    worker.Start([&] {
        answer = platform::ShowMessageBox("要保存吗？", "Lexmora 提问", platform::MB_YESNO);
        if (auto loop = platform::UiLoop::Active()) loop->Wake();
    });
    // Stands for the user: once the box is on the screen, gives it the focus
    // as a window manager would and presses Enter.
    std::thread user([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string found;
        while (found.empty() && std::chrono::steady_clock::now() < deadline) {
            found = lexmora_test::ProgramOutput({"xdotool", "search", "--onlyvisible", "--name", "^Lexmora 提问$"});
            if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const unsigned long window = found.empty() ? 0 : std::stoul(found);
        if (lexmora_test::GiveFocusTo(window)) lexmora_test::Xdotool({"key", "--clearmodifiers", "Return"});
    });
    EXPECT_TRUE(WaitFor([&] { return answer != 0; }, std::chrono::seconds(25)));
    user.join();
    worker.Join();
    EXPECT_EQ(answer, platform::IDYES) << "Enter takes the default button";
}

}  // namespace
