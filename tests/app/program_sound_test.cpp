#include "app/ProgramSound.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/MessageBox.h"

namespace {

// Plays or fails as the test says, one outcome per play.
enum class Outcome { Plays, Unreachable, Refused };

class ScriptedOutput final : public platform::SoundOutput {
public:
    std::deque<Outcome> next;
    int played = 0;

    void Play(platform::SoundClip) override {
        const Outcome outcome = next.empty() ? Outcome::Plays : next.front();
        if (!next.empty()) next.pop_front();
        if (outcome == Outcome::Unreachable) throw platform::SoundServerUnreachable("no sound server (Connection refused)");
        if (outcome == Outcome::Refused) throw platform::SoundError("the sound server refused the sound");
        ++played;
    }
};

// What the caller hears of one play: "played", "unreachable" or "refused".
std::string PlayOnce(platform::SoundOutput& output) {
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

struct NoticeCase {
    const char* name;
    std::deque<Outcome> outcomes;
    std::size_t boxes;
};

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
        const auto output = shell::WithNoServerNotice(inner);
        int plays = 0;
        for (const Outcome outcome : c.outcomes) {
            const std::string heard = PlayOnce(*output);
            EXPECT_EQ(heard, outcome == Plays ? "played" : outcome == Unreachable ? "unreachable" : "refused");
            plays += outcome == Plays;
        }
        EXPECT_EQ(inner->played, plays);
        const auto requests = boxes->Requests();
        ASSERT_EQ(requests.size(), c.boxes);
        for (const auto& box : requests) {
            EXPECT_EQ(box.text, shell::kNoSoundServerText);
            EXPECT_EQ(box.caption, "Quorvel");
            EXPECT_EQ(box.flags, platform::MB_OK | platform::MB_ICONWARNING);
        }
    }
}

TEST(ProgramSound, TheBoxComesBeforeTheCallerHearsOfTheFailure) {
    platform::ScopedMessageBoxRecorder boxes;
    auto inner = std::make_shared<ScriptedOutput>();
    inner->next = {Outcome::Unreachable};
    const auto output = shell::WithNoServerNotice(inner);
    bool boxShown = false;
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

}  // namespace
