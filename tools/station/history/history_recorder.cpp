#include "station/history/history_recorder.h"

#include <utility>

namespace levrano::station {

HistoryRecorder::HistoryRecorder(HistoryTarget target, Report report, Pacing pacing)
    : target_(std::move(target)), report_(std::move(report)), pacing_(pacing), writer_([this] { Run(); }) {}

HistoryRecorder::~HistoryRecorder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wakeup_.notify_one();
    writer_.join();
}

void HistoryRecorder::Record(HistoryRecord record) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(record));
        DropBeyondKept();
    }
    // The writer waits for a first state only; while it gathers a batch, more need not wake it.
    if (wasEmpty) wakeup_.notify_one();
}

void HistoryRecorder::Run() {
    bool failing = false;
    for (;;) {
        bool stopping = false;
        std::vector<HistoryRecord> batch = NextBatch(failing, stopping);
        if (batch.empty()) return;
        try {
            Write(batch);
        } catch (const std::exception& e) {
            session_.reset();  // attached again at the next attempt
            const std::size_t unwritten = batch.size();
            PutBack(std::move(batch));
            if (stopping) {
                std::lock_guard lock(mutex_);
                report_("history: " + std::to_string(queue_.size() + dropped_) + " states were not recorded in " +
                        target_.database + ": " + e.what());
                return;
            }
            if (!failing)
                report_("history: cannot record states in " + target_.database + ": " + e.what() +
                        "\nThe station goes on polling; up to " + std::to_string(pacing_.kept) +
                        " states are kept (the oldest dropped first) and recorded when the database answers again, "
                        "tried every " + std::to_string(pacing_.retry.count()) + " ms (" +
                        std::to_string(unwritten) + " waiting now)");
            failing = true;
            continue;
        }
        if (failing)
            report_("history: recording in " + target_.database + " again; " + std::to_string(TakeDropped()) +
                    " states published while it failed were dropped");
        failing = false;
    }
}

std::vector<HistoryRecord> HistoryRecorder::NextBatch(bool failing, bool& stopping) {
    std::unique_lock lock(mutex_);
    wakeup_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // States gather for a while so that a transaction carries many; after a failure the wait is
    // the pause before the next attempt.
    wakeup_.wait_for(lock, failing ? pacing_.retry : pacing_.gather, [this] { return stop_; });
    stopping = stop_;
    const std::size_t count = std::min(queue_.size(), pacing_.batch);
    std::vector<HistoryRecord> batch(std::make_move_iterator(queue_.begin()),
                                    std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(count)));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    return batch;
}

void HistoryRecorder::PutBack(std::vector<HistoryRecord> batch) {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    DropBeyondKept();
}

void HistoryRecorder::DropBeyondKept() {
    while (queue_.size() > pacing_.kept) {
        queue_.pop_front();
        ++dropped_;
    }
}

void HistoryRecorder::Write(const std::vector<HistoryRecord>& batch) {
    if (!session_) {
        session_ = OpenHistoryDatabase(target_);
        EnsureHistoryTable(*session_);
    }
    InsertHistory(*session_, batch);
    written_ += batch.size();
}

std::size_t HistoryRecorder::TakeDropped() {
    std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
}

}  // namespace levrano::station
