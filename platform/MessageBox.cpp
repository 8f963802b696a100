#include "platform/MessageBox.h"

#include <cstdio>

namespace platform {
namespace {

class ConsoleMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
        return (request.flags & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
};

std::mutex g_serviceMutex;

std::shared_ptr<MessageBoxService>& Installed() {
    static std::shared_ptr<MessageBoxService> service = std::make_shared<ConsoleMessageBox>();
    return service;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    std::shared_ptr<MessageBoxService> service;
    {
        std::lock_guard lock(g_serviceMutex);
        service = Installed();
    }
    return service->Show({text, caption, flags});
}

std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service) {
    if (!service) service = std::make_shared<ConsoleMessageBox>();
    std::lock_guard lock(g_serviceMutex);
    auto previous = std::move(Installed());
    Installed() = std::move(service);
    return previous;
}

int RecordingMessageBox::Show(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (answers_.empty()) return IDOK;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingMessageBox::QueueAnswer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<MessageBoxRequest> RecordingMessageBox::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RecordingMessageBox::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    answers_.clear();
}

ScopedMessageBoxRecorder::ScopedMessageBoxRecorder()
    : recorder_(std::make_shared<RecordingMessageBox>()),
      previous_(SetMessageBoxService(recorder_)) {}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() {
    SetMessageBoxService(previous_);
}

}  // namespace platform
