// Paths as the user meant them: loading the module makes the host executable's folder the
// current directory, so a host resolves every relative path before it loads the module.
#pragma once

#include <filesystem>
#include <string>

namespace levrano::host_kit {

// A file named with a folder, made absolute; a bare name is left to the loader's search, as
// dlopen does with it.
inline std::string AbsoluteIfPath(const std::string& file) {
    return file.find('/') == std::string::npos ? file : std::filesystem::absolute(file).string();
}

// A local database file made absolute; a server's database ("host:path") as given.
inline std::string AbsoluteIfLocal(const std::string& database) {
    const bool onServer = database.find(':') != std::string::npos;
    return onServer || database.empty() ? database : std::filesystem::absolute(database).string();
}

}  // namespace levrano::host_kit
