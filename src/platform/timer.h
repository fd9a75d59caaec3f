// A one-shot timer delivered on the thread that created it (the user-interface thread), armable
// from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace levrano {

class OneShotTimer {
public:
    // Must be created on the thread whose event loop runs the handler. Throws std::system_error
    // when the system has no descriptor left for the hand-over from other threads.
    OneShotTimer(std::chrono::milliseconds interval, std::function<void()> handler);
    ~OneShotTimer();  // on the creating thread; a pending arm from another thread is dropped
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    // Starts the interval unless it is already running or pending, so that arming an armed timer
    // changes nothing; from another thread the start is handed to the timer's thread. Throws
    // std::system_error when the hand-over cannot be written (the timer then stays as it was).
    void Arm();
    // Cancels a started interval and an arm still on its way from another thread; on the creating
    // thread only.
    void Disarm();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace levrano
