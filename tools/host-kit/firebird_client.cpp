#include "host-kit/firebird_client.h"

#include <stdexcept>

namespace levrano::host_kit {

std::string FirebirdStatusText(const ISC_STATUS* status, const char* separator) {
    std::string text;
    char line[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty()) text += separator;
        text += line;
    }
    return text;
}

void CheckFirebirdStatus(const ISC_STATUS* status, const std::string& what) {
    if (status[0] == 1 && status[1] != 0) throw std::runtime_error(what + ": " + FirebirdStatusText(status));
}

namespace {

// Whether the status vector carries the error code anywhere in its chain. Items are a type and a
// value, except a counted string: type, length, pointer.
bool HasCode(const ISC_STATUS* status, ISC_STATUS code) {
    for (const ISC_STATUS* item = status; *item != isc_arg_end; item += *item == isc_arg_cstring ? 3 : 2)
        if (item[0] == isc_arg_gds && item[1] == code) return true;
    return false;
}

}  // namespace

void CheckAttachStatus(const ISC_STATUS* status, const std::string& what) {
    if (status[0] != 1 || status[1] == 0) return;
    if (HasCode(status, isc_already_opened))
        throw std::runtime_error(what + ": it is open in another program through Firebird's embedded engine "
                                        "(another levrano-station or levrano-configurator, for instance), which "
                                        "allows one process per file; close that program, or serve the database "
                                        "with a Firebird server and give it as HOST:PATH");
    std::string text = what + ": " + FirebirdStatusText(status);
    if (status[1] == isc_network_error || status[1] == isc_connect_reject || status[1] == isc_net_connect_err ||
        status[1] == isc_net_read_err)
        text += "\n(the database server is down, unreachable, or did not answer within " +
                std::to_string(kConnectTimeoutSeconds) + " s)";
    throw std::runtime_error(text);
}

std::string AttachParameters(const std::string& user, const std::string& password, int connectTimeoutSeconds) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    const auto add = [&dpb](char tag, const std::string& value) {
        if (value.size() > 255) throw std::runtime_error("database parameter too long: " + value);
        dpb += tag;
        dpb += static_cast<char>(value.size());
        dpb += value;
    };
    add(isc_dpb_user_name, user);
    if (!password.empty()) add(isc_dpb_password, password);
    add(isc_dpb_lc_ctype, "WIN1251");
    // Numbers in a parameter block are four bytes, least significant first.
    std::string seconds;
    for (int shift = 0; shift < 32; shift += 8)
        seconds += static_cast<char>((static_cast<unsigned>(connectTimeoutSeconds) >> shift) & 0xFF);
    add(isc_dpb_connect_timeout, seconds);
    return dpb;
}

}  // namespace levrano::host_kit
