#pragma once
// The download kit: tasks with ids (1, 2, 3 ... per manager), each an HTTP
// GET on a thread of its own (DownloadTransfer.h). The connected and
// finished callbacks come on the UI thread, in that order, once each; after
// the finished callback returns the task is deleted. A deleted task gets no
// callback any more, even one its thread had already sent, because every
// callback is looked up by id on the UI thread when it is delivered.
//
// Create, use and destroy a manager on the UI thread. Deleting a task never
// waits for its thread: the thread is told to stop and joined later (at the
// next add or delete, or when the manager goes).

#include <map>
#include <memory>
#include <vector>

#include "platform/UiLoop.h"
#include "platform/Worker.h"
#include "updater/DownloadTask.h"

namespace updater {

class DownloadManager {
public:
    DownloadManager();
    virtual ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Starts a task; its id, or 0 when no thread could be started.
    int AddTask(const DownloadTaskParam& param);
    // The task, or null once it has been deleted.
    std::shared_ptr<DownloadTask> FindTask(int id) const;
    void DeleteTask(int id);
    void DeleteAllTasks();
    std::size_t TaskCount() const { return tasks_.size(); }

protected:
    // On the UI thread, once per task, with the status and the content length
    // filled in (status 0: no reply came; no finished callback follows).
    virtual void OnDownloadConnected(DownloadTask&) {}
    // On the UI thread, once per task, after the last byte is in its buffer.
    virtual void OnDownloadFinished(DownloadTask&) {}

private:
    class EventWindow;
    struct Running {
        std::shared_ptr<DownloadTask> task;
        std::unique_ptr<platform::Worker> worker;
    };
    enum Event : int { kConnected = 1, kFinished = 2 };

    void Deliver(int id, int event);
    void Retire(Running running);
    void JoinEnded();

    std::shared_ptr<platform::UiLoop> loop_;
    std::unique_ptr<EventWindow> events_;
    std::map<int, Running> tasks_;
    std::vector<Running> retired_;
    int nextId_ = 1;
};

}  // namespace updater
