#include "platform/MessageBox.h"

#include <cstdio>

#include "platform/UiLoop.h"

namespace platform {
namespace {

class ConsoleMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
        // The low four bits choose the buttons, the higher ones the icon: 0x24 & 0xF is 4,
        // MB_YESNO, so that box is answered IDYES.
        return (request.flags & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
};

std::mutex g_serviceMutex;

// Returns a reference to the shared pointer itself, so callers hold g_serviceMutex while they use
// it.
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
    MessageBoxRequest request{text, caption, flags};
    std::shared_ptr<UiLoop> loop = UiLoop::Active();
    if (loop && !loop->IsUiThread()) {
        int answer = IDOK;
        // The lambda writes answer on this stack frame, which relies on Invoke not returning
        // before it has run.
        if (loop->Invoke([&] { answer = service->Show(request); })) return answer;
        // The loop shut down before the box came up: nobody can show it on
        // the UI thread any more, so the service gets it here and still
        // records or prints it.
    }
    return service->Show(request);
}

std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service) {
    if (!service) service = std::make_shared<ConsoleMessageBox>();
    std::lock_guard lock(g_serviceMutex);
    auto previous = std::move(Installed());
    Installed() = std::move(service);
    return previous;
}

int RecordingMessageBox::Show(const MessageBoxRequest& request) {
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // A responder takes precedence and leaves the queued answers untouched.
        if (!responder_) {
            if (answers_.empty()) return IDOK;
            int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        // The copy keeps the function alive if SetResponder() or Clear() replaces it during the
        // call.
        responder = responder_;
    }
    // Unlocked: the responder may run a loop in which another box comes up.
    return responder(request);
}

void RecordingMessageBox::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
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
    responder_ = nullptr;
}

ScopedMessageBoxRecorder::ScopedMessageBoxRecorder()
    : recorder_(std::make_shared<RecordingMessageBox>()), previous_(SetMessageBoxService(recorder_)) {}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() {
    // Puts back what was installed at construction, so overlapping recorders must end in reverse
    // order of creation.
    SetMessageBoxService(previous_);
}

}  // namespace platform
