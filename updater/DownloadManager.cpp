#include "updater/DownloadManager.h"

#include "updater/DownloadTransfer.h"

namespace updater {

namespace {

// The kit's own message for a task's event: wParam = task id, lParam = event.
constexpr unsigned WM_DOWNLOAD_EVENT = platform::WM_USER + 0x600;

}  // namespace

// Receives the events that the transfer threads post, on the UI thread.
class DownloadManager::EventWindow final : public platform::MessageWindow {
public:
    explicit EventWindow(DownloadManager& owner) : owner_(owner) {}
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override {
        if (msg == WM_DOWNLOAD_EVENT) owner_.Deliver(static_cast<int>(wParam.Int()), static_cast<int>(lParam.Int()));
        return 0;
    }

private:
    DownloadManager& owner_;
};

DownloadManager::DownloadManager() : events_(std::make_unique<EventWindow>(*this)) {
    platform::UiLoop::Current();
    loop_ = platform::UiLoop::Active();
}

DownloadManager::~DownloadManager() {
    // No callback may come during the destruction: the window goes first.
    events_.reset();
    DeleteAllTasks();
    retired_.clear();  // each worker joins its thread, which stops at curl's next callback
}

int DownloadManager::AddTask(const DownloadTaskParam& param) {
    JoinEnded();
    const int id = nextId_++;
    auto task = std::make_shared<DownloadTask>(id, param);
    auto worker = std::make_unique<platform::Worker>("download " + std::to_string(id));
    const platform::HWND window = events_->Handle();
    std::weak_ptr<platform::UiLoop> loop = loop_;
    auto post = [loop, window, id](int event) {
        if (auto active = loop.lock()) active->PostMessage(window, WM_DOWNLOAD_EVENT, id, event);
    };
    try {
        worker->Start(
            [task, post] {
                RunTransfer(*task, {[post] { post(kConnected); }, [post] { post(kFinished); }});
            },
            platform::ThreadPriority::Normal);
    } catch (...) {
        return 0;
    }
    tasks_.emplace(id, Running{std::move(task), std::move(worker)});
    return id;
}

std::shared_ptr<DownloadTask> DownloadManager::FindTask(int id) const {
    const auto found = tasks_.find(id);
    return found == tasks_.end() ? nullptr : found->second.task;
}

void DownloadManager::DeleteTask(int id) {
    const auto found = tasks_.find(id);
    if (found == tasks_.end()) return;
    Running running = std::move(found->second);
    tasks_.erase(found);
    Retire(std::move(running));
    JoinEnded();
}

void DownloadManager::DeleteAllTasks() {
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& [id, running] : tasks) Retire(std::move(running));
    JoinEnded();
}

void DownloadManager::Retire(Running running) {
    running.task->Cancel();
    retired_.push_back(std::move(running));
}

void DownloadManager::JoinEnded() {
    std::erase_if(retired_, [](const Running& running) { return running.worker->Finished().IsSet(); });
}

void DownloadManager::Deliver(int id, int event) {
    // A copy, so the task outlives a callback that deletes it.
    const std::shared_ptr<DownloadTask> task = FindTask(id);
    if (!task) return;
    if (event == kConnected) {
        OnDownloadConnected(*task);
        return;
    }
    OnDownloadFinished(*task);
    if (FindTask(id) == task) DeleteTask(id);
}

}  // namespace updater
