// The program's start while the network misbehaves: an update server and a
// guest-id service that take the connection and never answer do not hold
// the login frame, and the pupil signs in on the service's other requests;
// with the whole service silent the frame still shows and the sign-in fails
// only after the HTTP time-out; an update list that comes seconds late is
// asked about over the login frame then, and the login goes on after a no.
// The program is started directly (scripts/run first builds), so the time
// to its first window is its own. Each test leaves screenshots.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/app/UpdateListSignature.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "service/UpdateServer.h"
#include "tests/common/Files.h"
#include "tests/common/MuteServer.h"
#include "tests/e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr const char* kQuestionCaption = "自动升级";

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

bool LoginFrameOnScreen() {
    return Window("Quorvel", kLoginFrame.width, kLoginFrame.height).has_value();
}

class StartUp : public PupilsDay {
protected:
    // build/Lexmora itself, with these addresses.
    std::unique_ptr<Program> StartProgram(const std::string& service, const std::string& updates,
                                          std::vector<std::string> more = {}) {
        std::vector<std::string> env = {
            "LEXMORA_HOME=" + DataFolder().string(),  "XDG_CONFIG_HOME=" + home.File("config"),
            "XDG_DATA_HOME=" + home.File("share"),    "LEXMORA_SERVICE_URL=" + service,
            "LEXMORA_FILE_URL=" + service + "/files", "LEXMORA_MAKER_URL=" + service,
            "LEXMORA_PRODUCT_URL=" + service,         "LEXMORA_MEDIA_URL=" + service + "/files/media",
            "LEXMORA_UPDATE_URL=" + updates,
        };
        env.insert(env.end(), more.begin(), more.end());
        started = Clock::now();
        auto program = std::make_unique<Program>(env, std::string(LEXMORA_BINARY_DIR) + "/Lexmora");
        EXPECT_TRUE(program->Started());
        return program;
    }

    // How long the login frame took to come on screen after the start; the
    // test fails when it is not there within the limit.
    std::chrono::milliseconds TimeToLoginFrame(std::chrono::milliseconds limit = 2s) {
        const bool shown = WaitUntil(LoginFrameOnScreen, limit + 60s);
        const std::chrono::milliseconds took = Since(started);
        EXPECT_TRUE(shown) << "no login frame at all";
        EXPECT_LT(took, limit) << "the login frame came after " << took.count() << " ms";
        return took;
    }

    std::string ServiceUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

    Clock::time_point started;
};

// The update server and the service's guest-id request hang; everything
// else of the service answers. The frame is there at once and the pupil
// signs in as on any day.
TEST_F(StartUp, TheLoginFrameShowsAtOnceWhileTheUpdateServerAndTheGuestIdNeverAnswer) {
    PupilService service(home.File("service"));
    service->SetFault(service::kGuestIdPath, service::Fault::Delay(1h));
    ASSERT_TRUE(service.Start(port));
    testsupport::MuteServer updates;

    auto program = StartProgram(ServiceUrl(), updates.BaseUrl());
    const auto toFrame = TimeToLoginFrame();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 30s)) << "the login page";
    const auto toPage = Since(started);
    Shot("start_up_hung_servers.png", kLoginFrame);
    EXPECT_TRUE(WaitUntil([&] { return updates.Connections() > 0; }, 5s)) << "the update check was sent";
    EXPECT_TRUE(WaitUntil([&] { return !service->RequestsTo(service::kGuestIdPath).empty(); }, 5s))
        << "the guest id was asked for";
    RecordProperty("login_frame_ms", static_cast<int>(toFrame.count()));
    RecordProperty("login_page_ms", static_cast<int>(toPage.count()));

    const platform::Rect main = SignIn();
    EXPECT_FALSE(LoginFrameOnScreen());
    EXPECT_TRUE(lexmora_test::VisibleWindowsTitled(kQuestionCaption).empty());
    Shot("start_up_hung_servers_signed_in.png", main);
    Close(main);
    EXPECT_TRUE(program->Ended(20s)) << "closing the main window ends the program";
    EXPECT_EQ(program->ExitStatus(), 0);
}

// The whole service is silent too: the frame still shows at once; a sign-in
// waits for the HTTP time-out (3 s here) and is refused with the login's box.
TEST_F(StartUp, WithTheServiceSilentTooTheFrameShowsAndTheSignInEndsAfterTheTimeOut) {
    testsupport::MuteServer service;
    testsupport::MuteServer updates;
    auto program = StartProgram(service.BaseUrl(), updates.BaseUrl(), {"LEXMORA_HTTP_TIMEOUT=3"});
    TimeToLoginFrame();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 30s)) << "the login page";

    TypeInto(kNameField, "pupil");
    TypeInto(kPasswordField, "lexmora");
    lexmora_test::Xdotool({"mousemove", std::to_string(kRestingPlace.x), std::to_string(kRestingPlace.y)});
    const auto pressed = Clock::now();
    Key("Return");
    std::optional<platform::Rect> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = MessageBox()).has_value(); }, 30s)) << "the login's box";
    EXPECT_GE(Since(pressed), 2500ms) << "refused before the time-out";
    Shot("start_up_silent_service_refused.png", {0, 0, std::max(kLoginFrame.width, box->x + box->width + 10),
                                                 std::max(kLoginFrame.height, box->y + box->height + 10)});
    ASSERT_TRUE(AnswerMessageBox());
    EXPECT_TRUE(WaitUntil(LoginPageShown, 5s)) << "the form is there for another try";
    EXPECT_FALSE(MainFrame());
}

// The update server answers after three seconds with a list signed for a
// newer version: the pupil has the login frame meanwhile, and is asked then,
// over it; a no leaves the login as it was, and the pupil signs in.
TEST_F(StartUp, AnUpdateListThatComesLateIsOfferedOverTheLoginFrame) {
    PupilService service(home.File("service"));
    ASSERT_TRUE(service.Start(port));
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    const fs::path folder = home.Path() / "update-server";
    testsupport::WriteFile(folder / "update.txt",
                           SignUpdateList("Lexmora|sha256=" + std::string(64, 'a') + " size=1\n", "65535.0.0.0", key));
    service::UpdateServer updates;
    ASSERT_TRUE(updates.Start({0, folder}));
    updates.SetFault(service::kUpdateListPath, service::Fault::Delay(3s));

    auto program = StartProgram(ServiceUrl(), updates.BaseUrl(),
                                {"LEXMORA_UPDATE_PUBLIC_KEY=" + EncodeBase64(key.PublicKey())});
    TimeToLoginFrame();
    EXPECT_TRUE(lexmora_test::VisibleWindowsTitled(kQuestionCaption).empty()) << "asked before the list came";

    ASSERT_TRUE(WaitUntil([] { return !lexmora_test::VisibleWindowsTitled(kQuestionCaption).empty(); }, 30s))
        << "the question";
    const auto toQuestion = Since(started);
    EXPECT_GE(toQuestion, 3s);
    RecordProperty("question_ms", static_cast<int>(toQuestion.count()));
    EXPECT_TRUE(LoginFrameOnScreen()) << "the question is over the login frame";
    const platform::Rect box = lexmora_test::VisibleWindowsTitled(kQuestionCaption).front();
    Shot("start_up_late_update_question.png", {0, 0, std::max(kLoginFrame.width, box.x + box.width + 10),
                                               std::max(kLoginFrame.height, box.y + box.height + 10)});

    // No, with the keyboard: Esc closes the box as its cancel. A key that
    // came before the box had the focus is pressed again.
    bool declined = false;
    for (int tries = 0; tries < 5 && !declined; ++tries) {
        lexmora_test::Xdotool({"search", "--onlyvisible", "--name", std::string("^") + kQuestionCaption + "$",
                               "windowfocus", "%1", "key", "--clearmodifiers", "Escape"});
        declined = WaitUntil([] { return lexmora_test::VisibleWindowsTitled(kQuestionCaption).empty(); }, 2s);
    }
    ASSERT_TRUE(declined) << "the question is still up";
    EXPECT_EQ(updates.RequestsTo(service::kUpdateListPath).size(), 1u);
    const platform::Rect main = SignIn();  // once the login page shows
    Shot("start_up_late_update_declined_signed_in.png", main);
    Close(main);
    EXPECT_TRUE(program->Ended(20s));
    EXPECT_EQ(testsupport::ReadFile(DataFolder() / "update" / "update.txt"),
              testsupport::ReadFile(folder / "update.txt"))
        << "the list stays for the next start";
}

}  // namespace
}  // namespace e2e
