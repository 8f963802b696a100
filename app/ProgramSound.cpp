#include "app/ProgramSound.h"

#include <atomic>
#include <utility>

#include "platform/MessageBox.h"

namespace shell {

namespace {

class NoServerNotice final : public platform::SoundOutput {
public:
    explicit NoServerNotice(std::shared_ptr<platform::SoundOutput> output) : output_(std::move(output)) {}

    void Play(platform::SoundClip clip) override {
        try {
            output_->Play(std::move(clip));
        } catch (const platform::SoundServerUnreachable&) {
            // Shown before the caller hears of it, so its report follows the box.
            if (!told_.exchange(true)) {
                platform::ShowMessageBox(kNoSoundServerText, "Quorvel", platform::MB_OK | platform::MB_ICONWARNING);
            }
            throw;
        }
    }

private:
    std::shared_ptr<platform::SoundOutput> output_;
    std::atomic<bool> told_{false};
};

}  // namespace

std::shared_ptr<platform::SoundOutput> WithNoServerNotice(std::shared_ptr<platform::SoundOutput> output) {
    return std::make_shared<NoServerNotice>(std::move(output));
}

}  // namespace shell
