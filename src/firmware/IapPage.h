#pragma once
// Firmware image files and the network firmware update (IAP page).

#include <cstdint>

class TForm1;

class IapPage {
public:
    explicit IapPage(TForm1& form);

    static constexpr std::uint8_t kStopped = 4;
    std::uint8_t NetIapState() const; // state of NetIapSession
    void NetIapStep();

private:
    TForm1& form_;
};
