// The database user and password of a reference host, by Firebird's own convention: what the
// command line gives, else ISC_USER and ISC_PASSWORD from the environment, else SYSDBA and no
// password. A password file keeps the password out of the process list; --password does not.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace levrano::host_kit {

struct Credentials {
    std::string user;
    std::string password;  // empty: none
};

// What the command line said; each unset when its option was not given.
struct CredentialOptions {
    std::optional<std::string> user;          // --user
    std::optional<std::string> password;      // --password
    std::optional<std::string> passwordFile;  // --password-file
};

// Looks a variable up in the environment; null when it is not set.
using Environment = std::function<const char*(const char* name)>;

// Throws std::invalid_argument naming the option: both --password and --password-file, or a
// password file that ReadPasswordFile refuses.
Credentials ResolveCredentials(const CredentialOptions& options, const Environment& environment);

// The password in a file: its first line. Refused with std::invalid_argument saying why when the
// file cannot be read, is not a regular file, belongs to another user, lets its group or others
// at it, or holds no password.
std::string ReadPasswordFile(const std::string& path);

// What a host prints when --password was given.
constexpr const char* kPasswordOnCommandLineWarning =
    "warning: --password can be read by every user of this machine in the process list; "
    "use --password-file FILE (readable by its owner alone) or ISC_PASSWORD instead";

}  // namespace levrano::host_kit
