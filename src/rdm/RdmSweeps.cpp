/*
 * Moves two sweeps over the responder list, one request per tick, through injected callbacks. The
 * identify sweep runs only once no DEVICE_INFO rounds remain. OnDeviceInfoReply moves the
 * DEVICE_INFO sweep on as soon as the asked responder answers.
 */
#include "rdm/RdmSweeps.h"

void RdmSweeps::Step(std::uint32_t uidCount, int selectedPatchRow, const Actions& actions) {
    DeviceInfoSweepState& info = DeviceInfoSweep;
    if (info.rounds != 0) {
        if (info.index < uidCount) {
            if (info.replyReceived == 1) {
                actions.getDeviceInfo(info.index);
                info.replyReceived = 0;
                info.tickCount = 0;
                return;
            }
            // Without a reply, a responder is asked again on tick 2 and skipped on tick 4. The
            // next responder then waits for its own tick 2, because replyReceived stays 0.
            ++info.tickCount;
            if (info.tickCount == 2)
                actions.getDeviceInfo(info.index);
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
        // Identify is switched on only for the row selected in the patch list and off for every
        // other row.
        const bool selected =
            selectedPatchRow >= 0 && static_cast<std::uint32_t>(selectedPatchRow) == identify.index;
        actions.setIdentify(identify.index, selected ? 1 : 0);
        ++identify.index;
        return;
    }
    identify.index = 0;
    --identify.rounds;
}

void RdmSweeps::OnDeviceInfoReply(std::uint32_t uidCount, int row) {
    DeviceInfoSweepState& info = DeviceInfoSweep;
    // A reply for another row, or a second reply for the same row, is ignored.
    if (row < 0 || static_cast<std::uint32_t>(row) != info.index || info.replyReceived == 1)
        return;
    info.replyReceived = 1;
    if (info.rounds != 0 && info.index < uidCount)
        ++info.index;
}
