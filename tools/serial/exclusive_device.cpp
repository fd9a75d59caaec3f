#include "serial/exclusive_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace levrano::serial {

namespace {

// The pid of the process holding a flock on the file, from the kernel's lock table; none when
// the table does not show it.
std::optional<long> FlockHolder(const struct stat& st) {
    char identity[64];
    std::snprintf(identity, sizeof identity, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream table("/proc/locks");
    // "1: FLOCK  ADVISORY  WRITE 1234 00:19:5 0 EOF"; waiting requests carry "->" and are skipped.
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string index, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> index >> kind >> mode >> access >> pid >> file)) continue;
        if (kind == "FLOCK" && file == identity) return pid;
    }
    return std::nullopt;
}

[[noreturn]] void ThrowBusy(const std::string& device, std::optional<long> holder) {
    std::string what = device + " is in use by another program";
    if (holder) what += " (pid " + std::to_string(*holder) + ")";
    throw std::system_error(EBUSY, std::generic_category(), what);
}

void TakeExclusively(int fd, const std::string& device) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) throw std::system_error(error, std::generic_category(), "locking " + device);
        struct stat st {};
        ThrowBusy(device, fstat(fd, &st) == 0 ? FlockHolder(st) : std::nullopt);
    }
    if (ioctl(fd, TIOCEXCL) != 0) throw std::system_error(errno, std::generic_category(), "reserving " + device);
}

}  // namespace

int OpenExclusive(const std::string& device) {
    // Non-blocking: opening must not wait for carrier, and every wait goes through poll.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // Another user set TIOCEXCL: only the lock can tell who it is, so look at the file itself.
        struct stat st {};
        if (error == EBUSY) ThrowBusy(device, stat(device.c_str(), &st) == 0 ? FlockHolder(st) : std::nullopt);
        throw std::system_error(error, std::generic_category(), "opening " + device);
    }
    try {
        TakeExclusively(fd, device);
    } catch (...) {
        close(fd);
        throw;
    }
    return fd;
}

void CloseExclusive(int fd) {
    ioctl(fd, TIOCNXCL);
    close(fd);  // the lock goes with the last descriptor of this open
}

bool IsAbsentDeviceError(int error) {
    return error == ENOENT || error == ENXIO || error == ENODEV || error == EIO;
}

}  // namespace levrano::serial
