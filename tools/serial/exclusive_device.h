// Opening a terminal device as its one user: TIOCEXCL keeps out later opens by ordinary users,
// and an advisory lock (flock) keeps out every program that asks for it, root's included, the
// way serial tools on Linux agree on who owns a line.
#pragma once

#include <string>

namespace levrano::serial {

// Opens the device for reading and writing, non-blocking, and takes it exclusively. Throws
// std::system_error naming the device: EBUSY when another program holds it (with that
// program's pid where the lock tells it), else the error of the open.
int OpenExclusive(const std::string& device);

// Gives the device up: the exclusive mode is cleared first, since another descriptor of the same
// terminal may keep it open and would otherwise keep the exclusion after this one is closed.
void CloseExclusive(int fd);

// Whether an error of opening or using a device means that the device is not there (unplugged,
// not yet plugged in, or gone while in use) rather than a fault of the request.
bool IsAbsentDeviceError(int error);

}  // namespace levrano::serial
