#pragma once
// Message boxes as a service: callable from any thread. The program installs
// a service that shows a real dialog on the UI thread; the default one (no
// display yet) writes the text to stderr and answers OK; tests install a
// RecordingMessageBox that answers from a script and keeps every request.

#include <deque>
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
int ShowMessageBox(const std::string& text, const std::string& caption = kDefaultCaption,
                   unsigned flags = MB_OK);

// Installs a service and returns the previous one; nullptr restores the default.
std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service);

// Answers with queued answers (IDOK once they run out) and records every request.
class RecordingMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;
    void QueueAnswer(int answer);
    std::vector<MessageBoxRequest> Requests() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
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
