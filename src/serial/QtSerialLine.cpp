#include "serial/QtSerialLine.h"

#include "serial/PortAccess.h"

#include <chrono>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace serial {

namespace {
// Long enough for 256 bytes at the slowest rate used, short enough that a stuck port does
// not freeze the window for long.
constexpr int kWriteTimeoutMs = 500;

// Unix98 pseudo-terminal slaves (/dev/pts/N, also behind a symlink).
bool IsPseudoTerminal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned kind = major(info.st_rdev);
    return kind >= 136 && kind <= 143;
}
} // namespace

bool QtSerialLine::Fail(const QString& what) {
    QString reason = port_.errorString();
    if (port_.error() == QSerialPort::NoError || reason.isEmpty())
        reason = QStringLiteral("no detail");
    lastError_ = (what + QStringLiteral(": ") + reason).toStdString();
    port_.clearError();
    return false;
}

bool QtSerialLine::Open(const std::string& name) {
    Close();
    lastError_.clear();
    port_.setPortName(QString::fromStdString(name));
    if (!port_.open(QIODevice::ReadWrite)) {
        Fail(QStringLiteral("open ") + QString::fromStdString(name));
        // A refused access is the common case on a fresh system: say which group to join.
        const std::string path = DevicePath(name);
        if (const std::string advice = PermissionAdvice(path, ProbeDeviceAccess(path));
            !advice.empty())
            lastError_ = advice;
        return false;
    }
    pseudoTerminal_ = IsPseudoTerminal(static_cast<int>(port_.handle()));
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Whatever arrived while nobody listened is not an answer to what we send next.
    port_.clear(QSerialPort::AllDirections);
    return true;
}

void QtSerialLine::Close() {
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

bool QtSerialLine::SetLineParameters(LineMode mode) {
    if (!port_.setDataBits(QSerialPort::Data8))
        return Fail(QStringLiteral("data bits"));
    // A pseudo-terminal has no parity bit (the kernel clears it); only bytes pass there.
    if (pseudoTerminal_)
        return true;
    if (mode == LineMode::SpaceParity) {
        if (!port_.setParity(QSerialPort::SpaceParity) || !port_.setStopBits(QSerialPort::OneStop))
            return Fail(QStringLiteral("space parity"));
        return true;
    }
    if (port_.setParity(QSerialPort::MarkParity) && port_.setStopBits(QSerialPort::OneStop))
        return true;
    // Some adapters have no mark parity. A ninth bit at 1 followed by one stop bit looks
    // on the wire exactly like two stop bits, so that is what such an adapter sends.
    port_.clearError();
    if (!port_.setParity(QSerialPort::NoParity) || !port_.setStopBits(QSerialPort::TwoStop))
        return Fail(QStringLiteral("mark parity"));
    return true;
}

bool QtSerialLine::SetBaudRate(std::uint32_t bitsPerSecond) {
    if (!port_.setBaudRate(static_cast<qint32>(bitsPerSecond)))
        return Fail(QStringLiteral("baud rate %1").arg(bitsPerSecond));
    return true;
}

bool QtSerialLine::Drain() {
    while (port_.bytesToWrite() > 0)
        if (!port_.waitForBytesWritten(kWriteTimeoutMs))
            return Fail(QStringLiteral("write"));
    // The driver may still hold bytes; a baud or parity change must not catch them.
    if (::tcdrain(static_cast<int>(port_.handle())) != 0)
        return Fail(QStringLiteral("drain"));
    return true;
}

bool QtSerialLine::WriteByte(std::uint8_t byte) {
    const char c = static_cast<char>(byte);
    if (port_.write(&c, 1) != 1)
        return Fail(QStringLiteral("write"));
    return Drain();
}

bool QtSerialLine::SetReadTimeouts(std::uint32_t totalMs, std::uint32_t /*perByteMs*/) {
    readTotalMs_ = totalMs;
    return true;
}

bool QtSerialLine::WriteBlock(std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(reinterpret_cast<const char*>(bytes.data()), size) != size)
        return Fail(QStringLiteral("write"));
    return Drain();
}

std::ptrdiff_t QtSerialLine::ReadBlock(std::span<std::uint8_t> buffer) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTotalMs_);
    std::size_t got = 0;
    while (got < buffer.size()) {
        if (port_.bytesAvailable() > 0) {
            const qint64 n = port_.read(reinterpret_cast<char*>(buffer.data() + got),
                                        static_cast<qint64>(buffer.size() - got));
            if (n < 0) {
                Fail(QStringLiteral("read"));
                return -1;
            }
            got += static_cast<std::size_t>(n);
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        if (!port_.waitForReadyRead(static_cast<int>(left.count()))) {
            const QSerialPort::SerialPortError error = port_.error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                Fail(QStringLiteral("read"));
                return -1;
            }
            port_.clearError(); // the answer window ran out: not an error
        }
    }
    return static_cast<std::ptrdiff_t>(got);
}

} // namespace serial
