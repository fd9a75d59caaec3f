// The floor of the line: a reader that does nothing but ask the probes and take each byte of
// their answers with poll() and a one-byte read(), as the module's polling does, without the
// module, the port service or a host around it. It sends the same requests ("L", then "M", to
// each address in turn), so that the simulator at the other end answers as it answers a station.
// Usage: bench_bare_reader DEVICE PROBES WARM_UP_SECONDS SECONDS
// Prints one line after the measured span: received bytes, "L" requests, CPU seconds (user +
// system) and voluntary context switches of the process over that span.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEtx = 0x03;
constexpr int kTimeoutMs = 300;

struct Usage {
    double cpuSeconds;
    long waits;
};

Usage Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw};
}

double Monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool SendRequest(int fd, char command, int address) {
    unsigned char r[6] = {kStx, static_cast<unsigned char>(command), static_cast<unsigned char>('0' + address / 10),
                          static_cast<unsigned char>('0' + address % 10), kEtx, 0};
    for (int i = 0; i < 5; ++i) r[5] ^= r[i];
    return write(fd, r, sizeof r) == static_cast<ssize_t>(sizeof r);
}

// Reads an answer through its ETX and the check byte after it; the number of bytes, or -1 on a
// time-out or an error.
long ReadAnswer(int fd) {
    long count = 0;
    bool etxSeen = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) <= 0) return -1;
        unsigned char c = 0;
        if (read(fd, &c, 1) != 1) return -1;
        ++count;
        if (etxSeen) return count;
        etxSeen = c == kEtx;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_bare_reader DEVICE PROBES WARM_UP_SECONDS SECONDS\n");
        return 2;
    }
    const int probes = std::atoi(argv[2]);
    const double warmUp = std::atof(argv[3]), span = std::atof(argv[4]);
    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);

    const double start = Monotonic();
    bool measuring = false;
    Usage before{};
    long bytes = 0, polls = 0;
    for (;;) {
        for (int address = 1; address <= probes; ++address) {
            const double now = Monotonic();
            if (!measuring && now - start >= warmUp) {
                measuring = true;
                before = Now();
            } else if (measuring && now - start >= warmUp + span) {
                const Usage after = Now();
                std::printf("%ld %ld %.6f %ld\n", bytes, polls, after.cpuSeconds - before.cpuSeconds, after.waits - before.waits);
                return 0;
            }
            long level = -1, density = -1;
            if (SendRequest(fd, 'L', address)) level = ReadAnswer(fd);
            if (level > 0 && SendRequest(fd, 'M', address)) density = ReadAnswer(fd);
            if (level < 0 || density < 0) {
                std::fprintf(stderr, "bench_bare_reader: probe %d did not answer\n", address);
                return 1;
            }
            if (measuring) {
                bytes += level + density;
                ++polls;
            }
        }
    }
}
