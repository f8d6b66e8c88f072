#pragma once
// Why a serial port cannot be opened when the system refuses access, said in words a
// technician can act on: which group owns the device and how to join it. On Linux a USB serial
// adapter belongs to a group (dialout on Debian) that a new user is not in.

#include <string>

namespace serial {

// What the system says about a device node and the user who tried to open it.
struct DeviceAccess {
    int error = 0;              // errno of the read/write access check; 0: access is allowed
    std::string group;          // the node's group: its name, else its number
    bool groupMayUse = false;   // the group's permission bits allow reading and writing
    bool inGroupNow = false;    // this process holds that group
    bool listedInGroup = false; // the user is a member in the group database (a new login has it)
};

// One log line for a refused access: the group and the command that adds the user to it, or
// that a new login is needed. Empty when the failure was not a refused access.
std::string PermissionAdvice(const std::string& path, const DeviceAccess& access);

// The device node behind a port name ("ttyUSB0" or a path).
std::string DevicePath(const std::string& portName);

// Asks the system about the node and the user's groups.
DeviceAccess ProbeDeviceAccess(const std::string& path);

} // namespace serial
