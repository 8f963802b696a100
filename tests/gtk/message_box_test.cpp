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
    // Stands for the user: finds the box by its title and presses Enter on
    // it, again until it is answered, since a key can arrive before the box
    // has the focus.
    std::thread user([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answer == 0 && std::chrono::steady_clock::now() < deadline) {
            lexmora_test::Xdotool({"search", "--onlyvisible", "--name", "Lexmora 提问", "windowfocus", "%1", "key",
                                   "--clearmodifiers", "Return"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    EXPECT_TRUE(WaitFor([&] { return answer != 0; }, std::chrono::seconds(25)));
    user.join();
    worker.Join();
    EXPECT_EQ(answer, platform::IDYES) << "Enter takes the default button";
}

}  // namespace
