#include "app/ProgramSound.h"

#include <atomic>
#include <string>
#include <utility>

#include "data/common/ErrorReport.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace app {

namespace {

// Shared with the calls posted to the UI thread, which may run after the
// output is gone.
struct Notice {
    std::atomic<bool> told{false};

    void TellOnce() {
        if (!told.exchange(true)) {
            platform::ShowMessageBox(kNoSoundServerText, "Quorvel", platform::MB_OK | platform::MB_ICONWARNING);
        }
    }
};

class NoServerNotice final : public platform::SoundOutput {
public:
    explicit NoServerNotice(std::shared_ptr<platform::SoundOutput> output) : output_(std::move(output)) {
        output_->SetFailureHandler([notice = notice_](const platform::SoundError& failure) {
            // The output's own thread, which must not wait: the box and the
            // report (which may take seconds to send) belong to the UI thread.
            const auto loop = platform::UiLoop::Active();
            if (!loop) return;  // the program is ending: nobody is left to tell
            const bool unreachable = dynamic_cast<const platform::SoundServerUnreachable*>(&failure) != nullptr;
            loop->Post([notice, unreachable, cause = std::string(failure.what())] {
                if (unreachable) notice->TellOnce();  // the box first, as for a failure the caller hears of
                ReportError(kLateSoundFailureFunc, "cannot play the sound", cause);
            });
        });
    }
    ~NoServerNotice() override { output_->SetFailureHandler(nullptr); }
    NoServerNotice(const NoServerNotice&) = delete;
    NoServerNotice& operator=(const NoServerNotice&) = delete;

    void Play(platform::SoundClip clip) override {
        try {
            output_->Play(std::move(clip));
        } catch (const platform::SoundServerUnreachable&) {
            // Shown before the caller hears of it, so its report follows the box.
            notice_->TellOnce();
            throw;
        }
    }

private:
    std::shared_ptr<platform::SoundOutput> output_;
    std::shared_ptr<Notice> notice_ = std::make_shared<Notice>();
};

}  // namespace

std::shared_ptr<platform::SoundOutput> WithNoServerNotice(std::shared_ptr<platform::SoundOutput> output) {
    return std::make_shared<NoServerNotice>(std::move(output));
}

}  // namespace app
