// What every host-side user of the Firebird client library needs: the text of a failed call and
// the parameters of a WIN1251 attachment. Hosts attach the station database themselves.
#pragma once

#include <ibase.h>

#include <string>

namespace levrano::host_kit {

// The client's lines for a failed call, joined by `separator`.
std::string FirebirdStatusText(const ISC_STATUS* status, const char* separator = "\n");

// Raises std::runtime_error("<what>: <text>") when the call reported an error.
void CheckFirebirdStatus(const ISC_STATUS* status, const std::string& what);

// After isc_attach_database: raises std::runtime_error("<what>: <text>") when it failed. A server
// that cannot be reached, or that did not answer within the connect time-out, is said so in words,
// since the client's own text for a time-out ("connection rejected by remote interface") does not
// tell it; a file that another process holds through the embedded engine gets a text that says
// what to do.
void CheckAttachStatus(const ISC_STATUS* status, const std::string& what);

// How long an attachment through a server may take to connect before it fails: a server that is
// down or never answers must not hold a host at its start.
constexpr int kConnectTimeoutSeconds = 10;

// Attachment parameters: user, optional password, connection character set WIN1251, and the
// connect time-out. A value longer than its one length byte allows is refused.
std::string AttachParameters(const std::string& user, const std::string& password,
                             int connectTimeoutSeconds = kConnectTimeoutSeconds);

}  // namespace levrano::host_kit
