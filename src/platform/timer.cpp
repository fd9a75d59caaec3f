#include "platform/timer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace levrano {

namespace {

// Arms from other threads travel through an eventfd that the timer's thread watches: the kernel
// orders the write before the read (and the race detector sees that order), and no object is
// handed between threads, so nothing is freed on a thread other than the one that made it.
class ArmChannel {
public:
    ArmChannel() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "one-shot timer: eventfd");
    }
    ~ArmChannel() { ::close(fd_); }  // arms still in it are dropped
    ArmChannel(const ArmChannel&) = delete;
    ArmChannel& operator=(const ArmChannel&) = delete;

    int Descriptor() const { return fd_; }

    void Post() const {
        const std::uint64_t one = 1;
        while (::write(fd_, &one, sizeof one) < 0) {
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "one-shot timer: arm");
        }
    }

    // Empties the channel; true when at least one arm was waiting in it.
    bool Take() const {
        std::uint64_t count = 0;
        ssize_t got;
        do {
            got = ::read(fd_, &count, sizeof count);
        } while (got < 0 && errno == EINTR);
        return got == static_cast<ssize_t>(sizeof count) && count > 0;
    }

private:
    const int fd_;
};

}  // namespace

struct OneShotTimer::Impl {
    Impl(std::chrono::milliseconds interval, std::function<void()> handler)
        : notifier(channel.Descriptor(), QSocketNotifier::Read) {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(static_cast<int>(interval.count()));
        QObject::connect(&timer, &QTimer::timeout, &timer, std::move(handler));
        QObject::connect(&notifier, &QSocketNotifier::activated, &timer, [this] {
            if (channel.Take()) Start();
        });
    }

    void Start() {
        if (!timer.isActive()) timer.start();
    }

    // Compared without asking Qt, which would register the polling thread with itself.
    const std::thread::id owner = std::this_thread::get_id();
    const ArmChannel channel;
    QTimer timer;
    QSocketNotifier notifier;  // destroyed first: it lets go of the descriptor before it is closed
};

OneShotTimer::OneShotTimer(std::chrono::milliseconds interval, std::function<void()> handler)
    : impl_(std::make_unique<Impl>(interval, std::move(handler))) {}

OneShotTimer::~OneShotTimer() = default;

void OneShotTimer::Arm() {
    if (std::this_thread::get_id() == impl_->owner)
        impl_->Start();
    else
        impl_->channel.Post();
}

void OneShotTimer::Disarm() {
    impl_->channel.Take();
    impl_->timer.stop();
}

}  // namespace levrano
