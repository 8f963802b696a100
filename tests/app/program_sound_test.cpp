/*
 * Checks the wrapper app::WithNoServerNotice puts around a platform::SoundOutput: a Play that
 * fails still throws to its caller, and the first failure for want of a sound server also brings
 * up a message box, once per wrapper. ScriptedOutput is the wrapped output and fails on demand, by
 * throwing from Play or by calling the failure handler from another thread. PlayOnce turns what
 * the caller meets into a word the tests compare. Thrown failures take effect at once, while those
 * told through the handler wait until the UI loop runs.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramSound.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "tests/common/ReportLog.h"

namespace {

using testsupport::ReportLog;

// Plays or fails as the test says, one outcome per play.
enum class Outcome { Plays, Unreachable, Refused };

class ScriptedOutput final : public platform::SoundOutput {
public:
    // Used up from the front, one entry per Play; once it is empty, further plays succeed.
    std::deque<Outcome> next;
    int played = 0;
    // Belongs to the wrapper, which sets it when it is made and must empty it when it goes.
    platform::SoundFailureHandler handler;

    void SetFailureHandler(platform::SoundFailureHandler h) override { handler = std::move(h); }

    // A sound that fails after its Play returned, told from the output's own thread.
    void FailLater(const platform::SoundError& failure) {
        // The join makes the handler finish before FailLater returns, so the lambda may borrow
        // failure by reference and the test can look at the results without a race. A handler must
        // be set: calling an empty one would throw inside the thread and end the program.
        std::thread([&] { handler(failure); }).join();
    }

    void Play(platform::SoundClip) override {
        // The entry leaves the queue before anything is thrown, so a failing play uses up its
        // outcome too.
        const Outcome outcome = next.empty() ? Outcome::Plays : next.front();
        if (!next.empty()) next.pop_front();
        if (outcome == Outcome::Unreachable)
            throw platform::SoundServerUnreachable("no sound server (Connection refused)");
        if (outcome == Outcome::Refused) throw platform::SoundError("the sound server refused the sound");
        ++played;
    }
};

// What the caller hears of one play: "played", "unreachable" or "refused".
std::string PlayOnce(platform::SoundOutput& output) {
    // SoundServerUnreachable is the more special error and has to be caught first; after
    // SoundError its handler would not be reached and a missing server would read "refused".
    try {
        output.Play({22050, 1, {1, 2, 3}});
        return "played";
    } catch (const platform::SoundServerUnreachable& error) {
        EXPECT_STREQ(error.what(), "no sound server (Connection refused)");
        return "unreachable";
    } catch (const platform::SoundError&) {
        return "refused";
    }
}

// One run against a fresh wrapper: outcomes both scripts the output and gives the result expected
// of each play, and boxes counts the message boxes of the whole run.
struct NoticeCase {
    const char* name;
    std::deque<Outcome> outcomes;
    std::size_t boxes;
};

// In the third case the first play shows the box, and neither the repeat nor the sound that plays
// in between lets the last one show it again: three failures reach the caller, with one box. The
// fourth case shows that a refused clip does not use up the notice.
TEST(ProgramSound, NoSoundServerIsToldOnceAndEveryFailureStillReachesTheCaller) {
    using enum Outcome;
    const NoticeCase cases[] = {
        {"sounds that play", {Plays, Plays}, 0},
        {"a clip the server refuses", {Refused, Plays}, 0},
        {"no server, again and again", {Unreachable, Unreachable, Plays, Unreachable}, 1},
        {"no server after a refused clip", {Refused, Unreachable, Unreachable}, 1},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedMessageBoxRecorder boxes;
        auto inner = std::make_shared<ScriptedOutput>();
        inner->next = c.outcomes;
        const auto output = app::WithNoServerNotice(inner);
        int plays = 0;
        // Walks the case's own list, because inner->next is a copy that the plays empty.
        for (const Outcome outcome : c.outcomes) {
            const std::string heard = PlayOnce(*output);
            EXPECT_EQ(heard, outcome == Plays ? "played" : outcome == Unreachable ? "unreachable" : "refused");
            plays += outcome == Plays;
        }
        EXPECT_EQ(inner->played, plays);
        const auto requests = boxes->Requests();
        ASSERT_EQ(requests.size(), c.boxes);
        for (const auto& box : requests) {
            EXPECT_EQ(box.text, app::kNoSoundServerText);
            EXPECT_EQ(box.caption, "Quorvel");
            EXPECT_EQ(box.flags, platform::MB_OK | platform::MB_ICONWARNING);
        }
    }
}

TEST(ProgramSound, TheBoxComesBeforeTheCallerHearsOfTheFailure) {
    platform::ScopedMessageBoxRecorder boxes;
    auto inner = std::make_shared<ScriptedOutput>();
    inner->next = {Outcome::Unreachable};
    const auto output = app::WithNoServerNotice(inner);
    bool boxShown = false;
    // There is no UI loop in this test, so the box has to come from within Play itself. The
    // responder runs while the box is up, and boxShown is true in the catch block only if that
    // happened before the exception left Play.
    boxes->SetResponder([&](const platform::MessageBoxRequest&) {
        boxShown = true;
        return platform::IDOK;
    });
    try {
        output->Play({22050, 1, {1}});
        FAIL() << "played without a server";
    } catch (const platform::SoundServerUnreachable&) {
        EXPECT_TRUE(boxShown);
    }
}

// What the pupil and the service get of failures the output finds after
// Play returned: nothing until the UI loop runs, then on its thread each
// failure's report, and the one box of the run before the first report of
// a missing server, shared with the failures Play throws.
TEST(ProgramSound, FailuresThatComeLaterAreShownAndReportedOnTheUiThread) {
    platform::ScopedUiLoop loop;
    platform::ScopedMessageBoxRecorder boxes;
    ReportLog log;
    std::vector<std::size_t> reportsAtBox;
    // Keeps the number of reports present when the box comes up. The 1 expected below means that
    // the refused clip was already reported and the missing server was not.
    boxes->SetResponder([&](const platform::MessageBoxRequest&) {
        reportsAtBox.push_back(log.Reports().size());
        return platform::IDOK;
    });
    auto inner = std::make_shared<ScriptedOutput>();
    const auto output = app::WithNoServerNotice(inner);
    ASSERT_TRUE(inner->handler) << "the notice hears nothing of later failures";

    inner->FailLater(platform::SoundError("the sound server refused the sound (No such entity)"));
    inner->FailLater(platform::SoundServerUnreachable("the sound server did not answer within 1000 ms"));
    inner->FailLater(platform::SoundServerUnreachable("the sound server went away (Connection terminated)"));
    EXPECT_TRUE(log.Reports().empty()) << "reported on the output's thread";
    EXPECT_TRUE(boxes->Requests().empty()) << "a box shown from the output's thread";
    loop->RunPending();

    const auto reports = log.Entries();
    ASSERT_EQ(reports.size(), 3u);
    const char* causes[] = {"the sound server refused the sound (No such entity)",
                            "the sound server did not answer within 1000 ms",
                            "the sound server went away (Connection terminated)"};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].func, "void CPlayer::PlayWav");
        EXPECT_EQ(reports[i].text, std::string("cannot play the sound: ") + causes[i]);
        EXPECT_EQ(reports[i].thread, std::this_thread::get_id());
    }
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, app::kNoSoundServerText);
    EXPECT_EQ(reportsAtBox, std::vector<std::size_t>{1}) << "the box comes before the missing server's report";

    inner->next = {Outcome::Unreachable};
    EXPECT_EQ(PlayOnce(*output), "unreachable");
    EXPECT_EQ(boxes->Requests().size(), 1u) << "the pupil was told already";
}

TEST(ProgramSound, ANoticeThatIsGoneHearsNoMoreYetWhatItHeardStillArrives) {
    platform::ScopedUiLoop loop;
    platform::ScopedMessageBoxRecorder boxes;
    ReportLog log;
    auto inner = std::make_shared<ScriptedOutput>();
    auto output = app::WithNoServerNotice(inner);
    inner->FailLater(platform::SoundServerUnreachable("the sound server did not answer within 1000 ms"));
    // The wrapper ends while its failure is still queued, so the queued work must not need the
    // wrapper. The test still holds inner, which outlives it, hence the check that the handler was
    // emptied.
    output.reset();
    EXPECT_FALSE(inner->handler) << "the output still tells a notice that is gone";
    loop->RunPending();  // the failure told before still arrives
    EXPECT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

}  // namespace
