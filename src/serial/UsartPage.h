#pragma once
// Serial port list, serial session, configuration over serial and the serial update.

#include <cstdint>

class TForm1;

class UsartPage {
public:
    explicit UsartPage(TForm1& form);

    void EnumerateSerialPorts();        // start-up step 13
    std::uint8_t SessionState() const;  // 0 = Idle
    void SerialSessionStep();

private:
    TForm1& form_;
};
