#pragma once
// Reports run one at a time on a worker thread of their own, so a conversion that takes seconds
// never stops the window; each result comes back on the thread of the object given with the job.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QObject;

namespace qz::reports {

struct ReportResult;

class ReportQueue {
public:
    using Job = std::function<ReportResult()>;
    using Done = std::function<void(const ReportResult&)>;

    ReportQueue();
    // Finishes the job that runs; jobs still waiting are dropped.
    ~ReportQueue();
    ReportQueue(const ReportQueue&) = delete;
    ReportQueue& operator=(const ReportQueue&) = delete;

    // Queues a job; `done` runs on `context`'s thread with the job's result (not at all when the
    // context is gone by then).
    void post(Job job, QObject* context, Done done);
    // Jobs queued or running.
    int pending() const;

private:
    void run();
    struct Entry {
        Job job;
        QObject* context;
        Done done;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    int running_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace qz::reports
