#include "simulator_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace levrano::bench {

namespace {

// Reads up to the first newline or the end of the output.
std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') return line;
        line += c;
    }
}

// Starts `args` (the program first) with its standard output on a pipe whose reading end is
// handed back in `out`, and its standard error on /dev/null.
pid_t Spawn(std::vector<std::string> args, int& out) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));
    }
    out = pipeEnds[0];
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::string RunToEnd(const std::vector<std::string>& args) {
    int out = -1;
    const pid_t pid = Spawn(args, out);
    const std::string line = ReadLine(out);
    close(out);
    const int status = WaitFor(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return line;
}

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& arguments) {
    std::vector<std::string> args{LEVRANO_GAUGE_SIM_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    int out = -1;
    pid_ = Spawn(args, out);
    slave_ = ReadLine(out);
    close(out);
    if (slave_.empty()) {
        Terminate();
        throw std::runtime_error(args[0] + " named no line");
    }
}

SimulatorProcess::~SimulatorProcess() { Terminate(); }

void SimulatorProcess::Terminate() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    WaitFor(pid_);
    pid_ = -1;
}

}  // namespace levrano::bench
