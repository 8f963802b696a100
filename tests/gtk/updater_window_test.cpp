// The update window on a real display: a right click on its title bar
// opens its window menu, the about entry (by its access key) opens the about
// box over the window, and the box's OK button closes it.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "data/app/UpdateListSignature.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/UpdateServer.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "tests/common/UnusedPort.h"
#include "tests/gtk/gtk_fixture.h"
#include "ui/Dialog.h"
#include "updater/FileDigest.h"
#include "updater/UpdateList.h"
#include "updater/UpdaterDlg.h"
#include "updater/UpdaterWindow.h"

namespace {

using namespace std::chrono_literals;

// What the update window passes on to the dialog's logic.
class LogicRecorder : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        messages.push_back(msg);
        return 0;
    }
    std::vector<unsigned> messages;
};

class UpdaterWindowOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        window.SetLogic(logic.Handle());
        window.SetDlgItemText(updater::kIdStatus, "正在下载中...");
        window.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(window, 5s));
    }

    // Runs fn on the UI thread, which is busy in the menu's or the box's loop.
    static void OnUi(const std::function<void()>& fn) { platform::Invoke(fn); }

    LogicRecorder logic;
    updater::UpdaterWindow window;
};

TEST_F(UpdaterWindowOnDisplay, TheTitleBarsMenuOpensTheAboutBox) {
    const auto top = platform::gtk::ScreenRectOf(window);
    const auto status = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
    ASSERT_TRUE(top && status);
    // The client area begins 14 pixels above the status line; the title bar is above it.
    const int clientTop = status->y - 14;
    ASSERT_GT(clientTop - top->y, 10) << "a title bar";
    const platform::Point title{top->x + 60, top->y + (clientTop - top->y) / 2};

    std::atomic<bool> done{false};
    bool aboutShown = false;
    bool windowDisabled = false;
    // The pupil, on a thread of their own while the window's loops run.
    lexmora_test::PupilThread pupil([&] {
        lexmora_test::PointerAt(title.x, title.y, {"click", "3"});
        if (!lexmora_test::UiWaitFor([] { return platform::gtk::MenuShown(); })) {
            done = true;
            return;
        }
        OnUi([&] {
            EXPECT_TRUE(platform::gtk::WaitUntilMenuPainted(5s));
            platform::gtk::SaveScreenArea({top->x, top->y, 320, 160},
                                          (lexmora_test::ArtifactFolder() / "updater-menu.png").string());
        });
        lexmora_test::Xdotool({"key", "a"});  // the about entry's access key
        CDialog* about = nullptr;
        lexmora_test::UiWaitFor([&] {
            auto* box = dynamic_cast<CDialog*>(platform::WindowFromHandle(platform::FindWindow("关于 Updater")));
            if (box && box->IsWindowVisible()) about = box;
            return about != nullptr;
        });
        if (!about) {
            done = true;
            return;
        }
        std::optional<platform::Rect> ok;
        OnUi([&] {
            EXPECT_TRUE(platform::gtk::WaitUntilDrawn(*about, 5s));
            aboutShown = platform::gtk::SaveScreenshot(*about,
                                                       (lexmora_test::ArtifactFolder() / "updater-about.png").string());
            windowDisabled = !window.IsWindowEnabled();
            ok = platform::gtk::ScreenRectOfChild(*about->GetDlgItem(platform::IDOK));
        });
        if (ok) lexmora_test::ClickAt(ok->x + ok->width / 2, ok->y + ok->height / 2);
        done = true;
    });
    const bool closed = lexmora_test::WaitFor([&] { return done && platform::FindWindow("关于 Updater") == 0; }, 20s);
    EXPECT_TRUE(pupil.Join());
    ASSERT_TRUE(closed) << "the about box opened and closed again";
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(windowDisabled) << "the box is modal over the update window";
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_TRUE(logic.messages.empty()) << "nothing reached the update's logic";
}

// The longest texts the window shows keep to their controls: the window
// neither grows nor clips them.
TEST_F(UpdaterWindowOnDisplay, TheLongestTextsFitWithoutMovingTheWindow) {
    const auto before = platform::gtk::ScreenRectOf(window);
    ASSERT_TRUE(before);
    // The status line's longest words, each on one line.
    for (const char* text : {updater::kTextSomeMissing, updater::kTextNoVersion, updater::kTextResuming,
                             updater::kTextListRefused, updater::kTextMoveFailed}) {
        window.SetDlgItemText(updater::kIdStatus, text);
        ASSERT_TRUE(platform::gtk::WaitUntilPainted(window, std::chrono::seconds(5))) << text;
        const auto line = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->height, 17) << text;
    }
    window.SetDlgItemText(updater::kIdStatus, updater::kTextSomeMissing);
    window.SetDlgItemText(updater::kIdPercent, "100%");
    window.SetDlgItemText(updater::kIdFile, "setup.exe");
    window.SetDlgItemText(updater::kIdTime, "1234秒");
    window.SetDlgItemText(updater::kIdSize, "32661 Kb");
    window.SetDlgItemText(updater::kIdReceived, "32661Kb");
    window.SetDlgItemText(updater::kIdSpeed, "1234Kb/秒");
    window.GetDlgItem(updater::kIdProgressBar)->SetPos(100);
    window.SetDlgItemText(updater::kIdUpdateButton, updater::kButtonUpdate);
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(window, 5s));
    const auto after = platform::gtk::ScreenRectOf(window);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
    const auto status = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->height, 17) << "one line in the status control";
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(window, (lexmora_test::ArtifactFolder() / "updater-failed.png").string()));
}

TEST_F(UpdaterWindowOnDisplay, TheCloseBoxAsksTheLogic) {
    const auto top = platform::gtk::ScreenRectOf(window);
    const auto status = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
    ASSERT_TRUE(top && status);
    const int clientTop = status->y - 14;
    // The close box sits at the right end of the title bar.
    ASSERT_TRUE(lexmora_test::ClickAt(top->x + top->width - 20, top->y + (clientTop - top->y) / 2));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !logic.messages.empty(); }));
    EXPECT_EQ(logic.messages, std::vector<unsigned>{platform::WM_CLOSE});
    EXPECT_TRUE(window.IsWindowVisible()) << "the logic decides when the window goes";
}

}  // namespace

namespace {

// The update dialog's logic on the display, against an update server of the
// test's own: each state it passes through says so in the title, the status
// and the button, as the pupil sees them.
class UpdaterStatesOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.program = temp_.Path() / "program";
        folders_.staging = temp_.Path() / "data" / "update";
        folders_.download = temp_.Path() / "cache" / "update";
        testsupport::WriteFile(folders_.program / "Lexmora",
                               std::string("LEXMORA_") + "VERSION=1.2.0.0" + std::string(1, '\0'));
        ASSERT_TRUE(server_.Start({0, temp_.Path() / "server"}));
        ASSERT_TRUE(window_.Create());
    }
    void TearDown() override {
        dialog_.reset();
        window_.DestroyWindow();
    }

    void Start(const std::string& serverUrl = {}) {
        updater::UpdaterConfig config;
        config.folders = folders_;
        config.updateServerUrl = serverUrl.empty() ? server_.BaseUrl() : serverUrl;
        config.publicKey = EncodeBase64(key_.PublicKey());
        config.processFolder = temp_.Path() / "proc";  // no main program runs
        dialog_ = std::make_unique<updater::CUpdaterDlg>(window_, config);
        window_.SetLogic(dialog_->Handle());
        window_.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(window_, 5s));
        dialog_->OnInitDialog();
    }

    void PublishList(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
        std::string body;
        for (const auto& [path, bytes] : files) {
            testsupport::WriteFile(temp_.Path() / "server" / "kestrana" / path, bytes);
            body += path + "|" + updater::FormatFileCheck(updater::DigestOfBytes(bytes)) + "\n";
        }
        testsupport::WriteFile(temp_.Path() / "server" / "update.txt", SignUpdateList(body, version, key_));
    }

    bool Shows(const std::string& status) {
        return lexmora_test::WaitFor([&] { return window_.GetDlgItemText(updater::kIdStatus) == status; }, 15s);
    }
    std::string Button() { return window_.GetDlgItemText(updater::kIdUpdateButton); }
    void Shot(const std::string& name) {
        ASSERT_TRUE(platform::gtk::WaitUntilPainted(window_, std::chrono::seconds(5))) << name;  // the last texts drawn
        ASSERT_TRUE(platform::gtk::SaveScreenshot(window_, (lexmora_test::ArtifactFolder() / name).string()));
    }
    // A real click on the update button.
    bool ClickButton() {
        const auto button = platform::gtk::ScreenRectOfChild(*window_.GetDlgItem(updater::kIdUpdateButton));
        return button && lexmora_test::ClickAt(button->x + button->width / 2, button->y + button->height / 2);
    }

    testsupport::TempDir temp_{"lexmora-updater-states"};
    updater::UpdateFolders folders_;
    Ed25519PrivateKey key_ = Ed25519PrivateKey::Generate();
    service::UpdateServer server_;
    updater::UpdaterWindow window_;
    std::unique_ptr<updater::CUpdaterDlg> dialog_;
};

TEST_F(UpdaterStatesOnDisplay, AnIdleDialogSaysWhyAndOffersItsButton) {
    struct Case {
        const char* shot;
        std::function<void()> play;
        const char* status;
    } cases[] = {
        {"updater-no-connection.png",
         [this] { Start("http://127.0.0.1:" + std::to_string(lexmora_test::UnusedLoopbackPort())); }, "连接服务器失败"},
        {"updater-no-version.png",
         [this] {
             testsupport::WriteFile(folders_.program / "Lexmora", "a program without its version");
             Start();
         },
         "无法读取Quorvel主程序的版本，此次自动更新失败！"},
        {"updater-list-replayed.png",
         [this] {
             testsupport::WriteFile(folders_.program / "Lexmora",
                                    std::string("LEXMORA_") + "VERSION=1.2.0.0" + std::string(1, '\0'));
             PublishList("1.1.0.0", {{"a.dll", "old library"}});  // older than the program beside it
             Start();
         },
         "当前文件校验失败，已丢弃"},
    };
    for (const Case& c : cases) {
        c.play();
        ASSERT_TRUE(Shows(c.status)) << window_.GetDlgItemText(updater::kIdStatus);
        ASSERT_TRUE(lexmora_test::WaitFor([&] { return Button() == updater::kButtonUpdate; }, 5s)) << c.shot;
        EXPECT_EQ(window_.GetWindowText(), "Quorvel自动更新");
        Shot(c.shot);
    }
}

TEST_F(UpdaterStatesOnDisplay, APauseSaysSoInTheTitleAndTheNextCheckTakesItBack) {
    PublishList("1.3.0.0", {{"big.dat", std::string(200000, 'b')}});
    server_.HoldAfter("/kestrana/big.dat", 1000);
    Start();
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !server_.RequestsTo("/kestrana/big.dat").empty(); }, 15s));
    ASSERT_EQ(Button(), updater::kButtonPause);
    ASSERT_TRUE(ClickButton());
    ASSERT_TRUE(Shows("停止更新"));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return window_.GetWindowText() == "停止更新"; }, 5s));
    EXPECT_EQ(Button(), updater::kButtonUpdate);
    Shot("updater-paused.png");

    server_.Release("/kestrana/big.dat");
    server_.ClearFaults();
    ASSERT_TRUE(ClickButton());
    ASSERT_TRUE(Shows("所有文件下载完毕，此次升级成功！"));
    EXPECT_EQ(window_.GetWindowText(), "Quorvel自动更新") << "paused no more";
    Shot("updater-resumed-and-installed.png");
}

}  // namespace
