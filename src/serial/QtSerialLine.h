#pragma once
// The serial line on a real port through QSerialPort.

#include "serial/SerialLine.h"

#include <QSerialPort>

namespace serial {

class QtSerialLine final : public SerialLine {
public:
    QtSerialLine() = default;
    ~QtSerialLine() override { Close(); }

    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return port_.isOpen(); }
    bool SetLineParameters(LineMode mode) override;
    bool SetBaudRate(std::uint32_t bitsPerSecond) override;
    bool WriteByte(std::uint8_t byte) override;
    bool SetReadTimeouts(std::uint32_t totalMs, std::uint32_t perByteMs) override;
    bool WriteBlock(std::span<const std::uint8_t> bytes) override;
    std::ptrdiff_t ReadBlock(std::span<std::uint8_t> buffer) override;
    std::string LastError() const override { return lastError_; }

private:
    bool Fail(const QString& what);
    bool Drain(); // waits until written bytes have left the line

    QSerialPort port_;
    bool pseudoTerminal_ = false;
    std::uint32_t readTotalMs_ = 0;
    std::string lastError_;
};

} // namespace serial
