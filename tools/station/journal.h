// Priorities for the lines the station writes where systemd's journal reads them (the service):
// the journal files a line that starts with "<N>" under syslog priority N, so that a lost port
// stands out among the readings (`journalctl -p warning`). On a terminal, a pipe or a file the
// lines stay as they are.
#pragma once

#include <string>

namespace levrano::station {

enum class Priority { Error = 3, Warning = 4, Notice = 5 };

// Whether fd is the stream that journalStream names: JOURNAL_STREAM as systemd sets it,
// "DEVICE:INODE" in decimal. Null or anything else names no stream.
bool IsJournalStream(int fd, const char* journalStream);

// "<N>" for a line written to fd when it is that stream, else nothing.
std::string LinePrefix(int fd, const char* journalStream, Priority priority);

}  // namespace levrano::station
