#include "platform/timer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace levrano {

namespace {

// Arms from other threads travel through an eventfd that the timer's thread watches: the kernel
// orders the write before the read (and the race detector sees that order), and no object is
// handed between threads, so nothing is freed on a thread other than the one that made it.
int NewArmChannel() {
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "one-shot timer: eventfd");
    return fd;
}

void PostArm(int channel) {
    const std::uint64_t one = 1;
    while (::write(channel, &one, sizeof one) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "one-shot timer: arm");
    }
}

// Empties the channel; true when at least one arm was waiting in it.
bool TakeArms(int channel) {
    std::uint64_t count = 0;
    ssize_t got;
    do {
        got = ::read(channel, &count, sizeof count);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof count) && count > 0;
}

}  // namespace

struct OneShotTimer::Impl {
    Impl() : channel(NewArmChannel()) {}
    ~Impl() {
        // The notifier lets go of the descriptor before it is closed; arms still in it are dropped.
        notifier.reset();
        ::close(channel);
    }

    void Start() {
        if (!timer.isActive()) timer.start();
    }

    const int channel;
    QTimer timer;
    std::unique_ptr<QSocketNotifier> notifier;
};

OneShotTimer::OneShotTimer(std::chrono::milliseconds interval, std::function<void()> handler)
    : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.timer.setSingleShot(true);
    impl.timer.setTimerType(Qt::PreciseTimer);
    impl.timer.setInterval(static_cast<int>(interval.count()));
    QObject::connect(&impl.timer, &QTimer::timeout, &impl.timer, std::move(handler));
    impl.notifier = std::make_unique<QSocketNotifier>(impl.channel, QSocketNotifier::Read);
    QObject::connect(impl.notifier.get(), &QSocketNotifier::activated, &impl.timer, [&impl] {
        if (TakeArms(impl.channel)) impl.Start();
    });
}

OneShotTimer::~OneShotTimer() = default;

void OneShotTimer::Arm() {
    if (QThread::currentThread() == impl_->timer.thread())
        impl_->Start();
    else
        PostArm(impl_->channel);
}

void OneShotTimer::Disarm() {
    TakeArms(impl_->channel);
    impl_->timer.stop();
}

}  // namespace levrano
