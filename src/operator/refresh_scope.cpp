#include "operator/refresh_scope.h"

#include <utility>
#include <vector>

namespace levrano {

namespace {

// Refreshes run on the user-interface thread only; the state is that thread's.
thread_local int refreshesInProgress = 0;
thread_local std::vector<std::function<void()>> waitingWork;

void RunGuarded(const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (...) {
        // The work's own failure; a refresh must never be the way out for it.
    }
}

}  // namespace

TRefreshScope::TRefreshScope() { ++refreshesInProgress; }

TRefreshScope::~TRefreshScope() {
    if (--refreshesInProgress > 0) return;
    std::vector<std::function<void()>> due = std::move(waitingWork);
    waitingWork.clear();
    for (const auto& work : due) RunGuarded(work);
}

void AfterRefreshes(std::function<void()> work) noexcept {
    if (refreshesInProgress == 0) return RunGuarded(work);
    try {
        waitingWork.push_back(std::move(work));
    } catch (...) {
        // Out of memory: the work could only be done now, under the refresh's feet; it is lost.
    }
}

}  // namespace levrano
