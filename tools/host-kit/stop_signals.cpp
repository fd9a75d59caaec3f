#include "host-kit/stop_signals.h"

#include <fcntl.h>
#include <ibase.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <stdexcept>

namespace levrano::host_kit {

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t ignored = write(stopPipe[1], &byte, 1);
}

// Once attached, the embedded engine puts its own handlers first and would shut itself down,
// dropping the program's attachments under it: it is told no, and the program quits instead.
int OnFirebirdShutdown(const int reason, const int, void*) {
    if (reason != fb_shutrsn_signal) return 0;
    OnStopSignal(SIGTERM);
    return 1;
}

}  // namespace

// Through a pipe: a signal handler may only write.
void QuitOnStopSignals(QCoreApplication& app) {
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the signal pipe");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    ISC_STATUS_ARRAY status;
    if (fb_shutdown_callback(status, OnFirebirdShutdown, fb_shut_confirmation, nullptr) != 0)
        throw std::runtime_error("cannot register with the Firebird client for the stop signals");
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}

}  // namespace levrano::host_kit
