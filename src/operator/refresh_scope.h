// Refreshes in progress on the user-interface thread, and the work that has to wait for them. A
// host may run its event loop inside a refresh (a modal box or a nested loop in its calibration)
// and stop polling or release the module there, while that refresh still holds its probe.
#pragma once

#include <functional>

namespace levrano {

// Marks a refresh in progress for its own lifetime; when the outermost one ends, the work that
// waited for it runs, in the order it came.
class TRefreshScope {
public:
    TRefreshScope();
    ~TRefreshScope();
    TRefreshScope(const TRefreshScope&) = delete;
    TRefreshScope& operator=(const TRefreshScope&) = delete;
};

// Runs `work` at once when no refresh is in progress on this thread, otherwise when the last one
// ends. Nothing `work` raises leaves.
void AfterRefreshes(std::function<void()> work) noexcept;

}  // namespace levrano
