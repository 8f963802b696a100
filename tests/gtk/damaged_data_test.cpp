// Damaged local data on a real display: a pupil whose study state file was
// damaged since the last start signs in offline. The main window says once,
// in a box of its own, which file was kept aside under which name and that
// the next online sign-in brings the textbooks and progress back; the
// textbook page then waits for them without a second, puzzling box.
// Screenshots of the box and the window go to the artifacts folder.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/KeptFilesMessage.h"
#include "app/LexmoraDlg.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/LearningPages.h"
#include "pages/WindowMessages.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/session_service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_windows.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Tab = CLexmoraDlg::Tab;
using lexmora_test::WaitFor;

class DamagedDataOnDisplay : public ::testing::Test {
protected:
    DamagedDataOnDisplay()
        : home_(lexmora_test::TestService::NewFolder()), env_("LEXMORA_HOME", home_.string() + "/") {}

    // The pupil signed in once online; the program ended; the study state
    // file was damaged; now the pupil signs in offline.
    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(notify_.Handle(), kLoginMessages);
        info_ = session_->Login("pupil", "lexmora");
        ASSERT_TRUE(WaitFor([&] { return notify_.Has(WM_LOGINDONE); }, 60s)) << "the sign-in did not end";
        ASSERT_TRUE(WaitFor([&] { return !session_->IsLoginRunning(); }, 60s));
        CUser::DestroyInstance();
        const fs::path state = home_ / "User" / "pupil" / "userbook.db";
        std::string bytes = testsupport::ReadFile(state);
        ASSERT_GE(bytes.size(), 8192u);
        bytes.resize(bytes.size() / 2);
        testsupport::WriteFile(state, bytes);

        session_ = CUser::GetInstance();
        info_.offline = 1;
        session_->SetSignedInUser(info_);
        session_->OpenUserDbs("User");
    }

    void TearDown() override {
        main_.reset();
        CUser::DestroyInstance();
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    bool AllPagesLoaded() {
        for (Tab tab : {Tab::Book, Tab::UnfamiliarWords, Tab::TodayWords, Tab::Log}) {
            CDHtmlDialog* page = main_->GetPage(tab);
            if (!page || !page->GetPage() || !page->GetPage()->IsDocumentReady()) return false;
        }
        return true;
    }

    fs::path home_;
    testsupport::ScopedEnv env_;
    lexmora_test::SampleService service_;
    lexmora_test::RecordingWindow notify_;
    pages::ScopedMainWindowPages pages_{pages::LearningPages()};
    CUser* session_ = nullptr;
    PrivateInfo info_;
    std::unique_ptr<CLexmoraDlg> main_;
};

TEST_F(DamagedDataOnDisplay, TheMainWindowSaysOnceWhatWasKeptAsideAndWhatComesBack) {
    // The pupil: reads the box (its picture taken), and answers it with Enter.
    std::atomic<int> boxes{0};
    std::atomic<bool> answered{false};
    std::thread pupil([&] {
        std::optional<platform::Rect> box;
        if (!lexmora_test::WaitOnClock(
                [&] {
                    const auto windows = lexmora_test::VisibleWindowsTitled(app::kKeptFilesCaption);
                    if (!windows.empty()) box = windows.front();
                    return box.has_value();
                },
                30s)) {
            return;
        }
        boxes = 1;
        lexmora_test::WaitOnClock([&] { return lexmora_test::ShowsInk(*box); }, 10s);  // its text drawn
        platform::gtk::SaveScreenArea(*box, (lexmora_test::ArtifactFolder() / "damaged_data_message.png").string());
        answered = lexmora_test::WaitOnClock(
            [&] {
                lexmora_test::Xdotool({"search", "--onlyvisible", "--name",
                                       std::string("^") + app::kKeptFilesCaption + "$", "windowfocus", "%1", "key",
                                       "--clearmodifiers", "Return"});
                return lexmora_test::VisibleWindowsTitled(app::kKeptFilesCaption).empty();
            },
            20s);
    });

    main_ = std::make_unique<CLexmoraDlg>(MainWindowSession{info_, "guest-1", session_});
    ASSERT_TRUE(main_->Create());
    main_->ShowWindow(true);
    const bool told = WaitFor([&] { return answered.load(); }, 60s);
    pupil.join();
    ASSERT_TRUE(told) << "the box did not show, or did not go on Enter";
    EXPECT_EQ(boxes.load(), 1);

    ASSERT_TRUE(WaitFor([&] { return AllPagesLoaded(); }, 20s)) << "a page did not load";
    const auto* book = dynamic_cast<const CBookDlg*>(main_->GetPage(Tab::Book));
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->IsNewUserPageShown()) << "no textbook without its state";
    EXPECT_TRUE(session_->TakeKeptFiles().empty()) << "told once";
    EXPECT_TRUE(lexmora_test::VisibleWindowsTitled("Lexmora").empty()) << "no second box";
    EXPECT_TRUE(platform::gtk::WaitUntilPainted(*main_, 10s)) << "the main window drawn";
    const fs::path shot = lexmora_test::ArtifactFolder() / "damaged_data_main_window.png";
    EXPECT_TRUE(platform::gtk::SaveScreenshot(*main_, shot.string()));

    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(home_ / "User" / "pupil")) {
        keptAside = keptAside || entry.path().filename().string().starts_with("userbook.db.damaged-");
    }
    EXPECT_TRUE(keptAside);
}

}  // namespace
