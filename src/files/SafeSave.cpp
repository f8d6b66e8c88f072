#include "files/SafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace fs = std::filesystem;

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Follows symbolic links to the file they name (which need not exist yet).
bool ResolveLinks(fs::path& path, std::string& error) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return true;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = "cannot follow the link " + path.string() + ": " + ec.message();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = "too many symbolic links at " + path.string();
    return false;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string StreamingSave::Open(const fs::path& requested) {
    Abandon();
    fs::path target = requested;
    std::string error;
    if (!ResolveLinks(target, error))
        return error;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat existing {};
    existed_ = ::stat(target.c_str(), &existing) == 0;
    if (existed_ && !S_ISREG(existing.st_mode))
        return target.string() + " is " + KindOf(existing.st_mode) + ", not a file";
    mode_ = existing.st_mode & 07777;

    // A fresh name, created exclusively: nothing that exists is ever opened for writing.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temp_ = folder / ("." + target.filename().string() + suffix);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            return "cannot create a file in " + folder.string() + ": " + Reason(errno);
    }
    if (fd_ < 0)
        return "no free temporary file name in " + folder.string();
    target_ = target;
    folder_ = folder;
    return {};
}

std::string StreamingSave::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0)
        return "no file open";
    if (!WriteAll(fd_, bytes.data(), bytes.size()))
        return "writing " + temp_.string() + " failed: " + Reason(errno ? errno : EIO);
    return {};
}

bool StreamingSave::Truncate(std::uintmax_t size) {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

std::string StreamingSave::Commit() {
    if (fd_ < 0)
        return "no file open";
    Fd fd(fd_);
    fd_ = -1;
    auto fail = [this](const std::string& why) {
        ::unlink(temp_.c_str());
        return why;
    };
    if (existed_ && ::fchmod(fd.get(), mode_) != 0)
        return fail("cannot give " + temp_.string() + " the permissions of " + target_.string() +
                    ": " + Reason(errno));
    // The rename must not reach the disk before the data does.
    if (::fsync(fd.get()) != 0)
        return fail("writing " + temp_.string() + " to the disk failed: " + Reason(errno));
    if (::close(fd.release()) != 0)
        return fail("closing " + temp_.string() + " failed: " + Reason(errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return fail("cannot replace " + target_.string() + ": " + Reason(errno));
    // And the new name must reach it too.
    const Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return {};
}

void StreamingSave::Abandon() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
}

StreamingSave::~StreamingSave() {
    Abandon();
}

std::string SafeSave(const fs::path& requested, std::span<const std::uint8_t> bytes) {
    StreamingSave save;
    if (std::string error = save.Open(requested); !error.empty())
        return error;
    if (std::string error = save.Write(bytes); !error.empty())
        return error; // the temporary file goes with `save`
    return save.Commit();
}

std::string SafeSave(const fs::path& target, std::string_view text) {
    return SafeSave(target, std::span<const std::uint8_t>(
                                reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string NotARegularFile(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return std::string("it is ") + KindOf(info.st_mode) + ", not a file";
}

ReadResult ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes) {
    ReadResult result;
    // Non-blocking: opening a named pipe for reading waits for a writer otherwise.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return result;
        result.status = ReadResult::Status::Refused;
        result.error = "it cannot be opened: " + Reason(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.status = ReadResult::Status::Refused;
        result.error = "it cannot be examined: " + Reason(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = ReadResult::Status::Refused;
        result.error = std::string("it is ") + KindOf(info.st_mode) + ", not a file";
        return result;
    }
    // Read to the end rather than to the size: the system's own tables report a size of 0.
    result.size = static_cast<std::uintmax_t>(info.st_size);
    std::size_t got = 0;
    while (got < maxBytes) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uintmax_t>(
            maxBytes - got,
            std::max<std::uintmax_t>(result.size - std::min(result.size, got), 65536)));
        result.bytes.resize(got + chunk);
        const ssize_t n = ::read(fd.get(), result.bytes.data() + got, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = ReadResult::Status::Refused;
            result.error = "reading it failed: " + Reason(errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    result.size = std::max<std::uintmax_t>(result.size, got);
    result.bytes.resize(got);
    result.status = ReadResult::Status::Ok;
    return result;
}

} // namespace files
