#include "app/RdmSweeps.h"

void RdmSweeps::Step(std::uint32_t uidCount, int selectedPatchRow, const Actions& actions) {
    DeviceInfoSweepState& info = DeviceInfoSweep;
    if (info.rounds != 0) {
        if (info.index < uidCount) {
            if (info.replyReceived == 1) {
                CurrentUidIndex = static_cast<std::int32_t>(info.index);
                actions.getDeviceInfo();
                info.replyReceived = 0;
                info.tickCount = 0;
                return;
            }
            ++info.tickCount;
            if (info.tickCount == 2) {
                CurrentUidIndex = static_cast<std::int32_t>(info.index);
                actions.getDeviceInfo();
            }
            if (info.tickCount >= 4) {
                ++info.index;
                info.tickCount = 0;
            }
            return;
        }
        info.index = 0;
        --info.rounds;
        return;
    }

    info.index = 0;
    IdentifySweepState& identify = IdentifySweep;
    if (identify.rounds == 0) {
        identify.index = 0;
        return;
    }
    if (identify.index < uidCount) {
        CurrentUidIndex = static_cast<std::int32_t>(identify.index);
        const bool selected =
            selectedPatchRow >= 0 && static_cast<std::uint32_t>(selectedPatchRow) == identify.index;
        actions.setIdentify(selected ? 1 : 0);
        ++identify.index;
        return;
    }
    identify.index = 0;
    --identify.rounds;
}

void RdmSweeps::OnDeviceInfoReply(std::uint32_t uidCount) {
    DeviceInfoSweep.replyReceived = 1;
    if (DeviceInfoSweep.rounds != 0 && DeviceInfoSweep.index < uidCount)
        ++DeviceInfoSweep.index;
}
