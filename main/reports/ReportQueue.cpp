/*
 * Takes jobs from a queue in posting order, runs them on one worker thread and sends each result
 * to its context object through Qt's event loop. The mutex guards the queue, the running count and
 * the stop flag; the jobs themselves run outside it.
 */
#include "main/reports/ReportQueue.h"

#include <QMetaObject>
#include <QObject>

#include "main/reports/ReportContext.h"

namespace qz::reports {

ReportQueue::ReportQueue() : worker_([this] { run(); }) {}

ReportQueue::~ReportQueue()
{
    {
        // Set under the lock, so the worker cannot miss the stop between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void ReportQueue::post(Job job, QObject* context, Done done)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(job), context, std::move(done)});
    }
    wake_.notify_all();
}

int ReportQueue::pending() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size()) + running_;
}

void ReportQueue::run()
{
    for (;;) {
        Entry e;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            e = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        // The lock is released here, so post and pending do not wait for a long job.
        ReportResult result;
        try {
            result = e.job();
        } catch (const std::exception& ex) {
            result = ReportResult::Failed(ex.what());
        }
        // A queued call to a context that is deleted meanwhile is dropped with it.
        if (e.context && e.done)
            QMetaObject::invokeMethod(e.context, [done = std::move(e.done), result] { done(result); }, Qt::QueuedConnection);
        std::lock_guard lock(mutex_);
        --running_;
    }
}

} // namespace qz::reports
