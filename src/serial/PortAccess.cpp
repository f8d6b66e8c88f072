#include "serial/PortAccess.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace serial {

std::string PermissionAdvice(const std::string& path, const DeviceAccess& access) {
    if (access.error != EACCES && access.error != EPERM)
        return {};
    const std::string head = "No permission to open " + path;
    if (access.group.empty())
        return head + "; its owner and permissions do not let this user read and write it.";
    if (access.groupMayUse && !access.inGroupNow && access.listedInGroup)
        return head + ": it belongs to group " + access.group +
               ", which your user joined after this session started; log out and in again.";
    if (access.groupMayUse && !access.inGroupNow)
        return head + ": your user must be in the group that owns it, " + access.group +
               ". Add it with: sudo usermod -aG " + access.group +
               " $USER, then log out and in again.";
    return head + " (group " + access.group +
           "); its permissions do not let this user read and write it (ls -l " + path + ").";
}

std::string DevicePath(const std::string& portName) {
    return portName.starts_with('/') ? portName : "/dev/" + portName;
}

namespace {

bool ProcessHasGroup(gid_t gid) {
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

bool UserListedInGroup(gid_t gid) {
    const passwd* user = getpwuid(getuid());
    if (user == nullptr)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

} // namespace

DeviceAccess ProbeDeviceAccess(const std::string& path) {
    DeviceAccess access;
    if (::access(path.c_str(), R_OK | W_OK) == 0)
        return access;
    access.error = errno;
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0)
        return access;
    const group* owner = getgrgid(node.st_gid);
    access.group = owner != nullptr ? owner->gr_name : std::to_string(node.st_gid);
    access.groupMayUse = (node.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    access.inGroupNow = ProcessHasGroup(node.st_gid);
    access.listedInGroup = access.inGroupNow || UserListedInGroup(node.st_gid);
    return access;
}

} // namespace serial
