#include "host-kit/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <stdexcept>

namespace levrano::host_kit {

namespace {

sigset_t StopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    return stopSet;
}

}  // namespace

void BlockStopSignals() {
    const sigset_t stopSet = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
}

void QuitOnStopSignals(QCoreApplication& app) {
    const sigset_t stopSet = StopSignals();
    const int descriptor = signalfd(-1, &stopSet, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor < 0) throw std::runtime_error("cannot read the stop stopSet");
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}

}  // namespace levrano::host_kit
