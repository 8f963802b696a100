#pragma once
// Message boxes as a service: callable from any thread. When a UI loop is
// active, a call from another thread is carried onto the UI thread (the way
// a cross-thread send is) and waits there for the answer; the service always
// runs on the UI thread then. A box is modal: a service that shows one runs a
// nested loop of the UI loop until it is answered, so pending sends of other
// workers are handled meanwhile. The default service (no display) writes the
// text to stderr and answers OK; tests install a RecordingMessageBox that
// answers from a script and keeps every request.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Button sets and answers keep the values the program's callers compare with.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

enum MessageBoxAnswer : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

inline constexpr const char* kDefaultCaption = "Lexmora";

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned flags = MB_OK;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the box and returns the answer (IDOK, IDYES, ...).
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Shows a message box through the installed service.
int ShowMessageBox(const std::string& text, const std::string& caption = kDefaultCaption, unsigned flags = MB_OK);

// Installs a service and returns the previous one; nullptr restores the default.
std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service);

// Records every request and answers it: through the responder when one is
// set, else with the queued answers (IDOK once they run out).
class RecordingMessageBox final : public MessageBoxService {
public:
    // Stands for the user in front of the box. It runs on the thread that
    // shows the box (the UI thread while a loop is active) and may run a
    // nested loop, e.g. UiLoop::RunUntil, before it answers.
    using Responder = std::function<int(const MessageBoxRequest&)>;

    int Show(const MessageBoxRequest& request) override;
    void QueueAnswer(int answer);
    void SetResponder(Responder responder);
    std::vector<MessageBoxRequest> Requests() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    Responder responder_;
    std::vector<MessageBoxRequest> requests_;
};

// Installs a RecordingMessageBox for this object's lifetime.
class ScopedMessageBoxRecorder {
public:
    ScopedMessageBoxRecorder();
    ~ScopedMessageBoxRecorder();
    ScopedMessageBoxRecorder(const ScopedMessageBoxRecorder&) = delete;
    ScopedMessageBoxRecorder& operator=(const ScopedMessageBoxRecorder&) = delete;
    RecordingMessageBox& operator*() { return *recorder_; }
    RecordingMessageBox* operator->() { return recorder_.get(); }

private:
    std::shared_ptr<RecordingMessageBox> recorder_;
    std::shared_ptr<MessageBoxService> previous_;
};

}  // namespace platform
