#include "host-kit/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <stdexcept>

namespace levrano::host_kit {

namespace {

sigset_t Signals(SignalSet which) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (which == kWithReload) sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void BlockStopSignals(SignalSet which) {
    const sigset_t set = Signals(which);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void QuitOnStopSignals(QCoreApplication& app, std::function<void()> reload) {
    const sigset_t set = Signals(reload ? kWithReload : kStopOnly);
    const int descriptor = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor < 0) throw std::runtime_error("cannot read the stop signals");
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, descriptor, reload] {
        bool stop = false, reloadWanted = false;
        signalfd_siginfo info;
        while (read(descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            (info.ssi_signo == SIGHUP ? reloadWanted : stop) = true;
        if (stop)
            app.quit();
        else if (reloadWanted)
            reload();
    });
}

}  // namespace levrano::host_kit
