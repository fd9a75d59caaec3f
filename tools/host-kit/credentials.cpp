#include "host-kit/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace levrano::host_kit {

namespace {

constexpr std::size_t kLongestPassword = 255;  // one length byte in the attachment parameters

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw std::invalid_argument("--password-file: " + path + ": " + reason);
}

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

void CheckPrivate(const struct stat& st, const std::string& path) {
    if (!S_ISREG(st.st_mode)) Refuse(path, "not a regular file");
    if (st.st_uid != geteuid()) Refuse(path, "belongs to another user; the password file must be this user's own");
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        Refuse(path, "its group or others may use it (mode " + Octal(st.st_mode) +
                         "); make it readable by its owner alone: chmod 600 " + path);
}

std::string FirstLine(int fd, const std::string& path) {
    std::string content;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Refuse(path, std::generic_category().message(errno));
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.find('\n') != std::string::npos || content.size() > kLongestPassword) break;
    }
    std::string line = content.substr(0, content.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) Refuse(path, "holds no password on its first line");
    if (line.size() > kLongestPassword) Refuse(path, "the password is longer than 255 bytes");
    return line;
}

}  // namespace

std::string ReadPasswordFile(const std::string& path) {
    // Checked on the open file itself, so that it cannot be swapped between the check and the read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) Refuse(path, std::generic_category().message(errno));
    try {
        struct stat st {};
        if (fstat(fd, &st) != 0) Refuse(path, std::generic_category().message(errno));
        CheckPrivate(st, path);
        std::string password = FirstLine(fd, path);
        close(fd);
        return password;
    } catch (...) {
        close(fd);
        throw;
    }
}

Credentials ResolveCredentials(const CredentialOptions& options, const Environment& environment) {
    if (options.password && options.passwordFile)
        throw std::invalid_argument("--password and --password-file exclude each other");
    const auto fromEnvironment = [&environment](const char* name) {
        const char* value = environment(name);
        return std::string(value ? value : "");
    };
    Credentials c;
    c.user = options.user ? *options.user : fromEnvironment("ISC_USER");
    if (c.user.empty()) c.user = "SYSDBA";
    if (options.passwordFile)
        c.password = ReadPasswordFile(*options.passwordFile);
    else
        c.password = options.password ? *options.password : fromEnvironment("ISC_PASSWORD");
    return c;
}

}  // namespace levrano::host_kit
