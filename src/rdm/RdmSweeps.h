#pragma once
// The two sweeps of the RDM page over the responder list, one step per tick.
// Plain C++: the two sends are injected so a test can follow a sweep tick by tick.

#include <cstdint>
#include <functional>

struct DeviceInfoSweepState {
    std::int32_t rounds = 0;        // passes still to do
    std::uint32_t index = 0;        // position in ComboBox_UID of the responder being asked
    std::int32_t tickCount = 0;     // ticks on this responder without a reply
    std::int32_t replyReceived = 1; // 1: the next request may go out at once
};

struct IdentifySweepState {
    std::int32_t rounds = 0;
    std::uint32_t index = 0;
};

class RdmSweeps {
public:
    // Each request names its own row, so a sweep never moves the page's target.
    struct Actions {
        std::function<void(std::uint32_t row)> getDeviceInfo;
        std::function<void(std::uint32_t row, std::uint8_t value)> setIdentify;
    };

    DeviceInfoSweepState DeviceInfoSweep;
    IdentifySweepState IdentifySweep;

    // One tick on the RDM page. uidCount: items of ComboBox_UID; selectedPatchRow: the row
    // selected in the patch window's list (-1 for none).
    void Step(std::uint32_t uidCount, int selectedPatchRow, const Actions& actions);

    // A GET DEVICE_INFO response arrived from the responder of `row`. Only the answer of
    // the responder being asked moves the sweep on; a late or foreign one does not.
    void OnDeviceInfoReply(std::uint32_t uidCount, int row);
};
