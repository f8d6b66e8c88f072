// The window's receive path: every datagram the endpoint hands over is routed by OpCode to the
// one handler for it, with the datagram and its sender.

#include "app/TForm1.h"

#include "artnet/ArtNetPacket.h"
#include "artnet/NodePage.h"
#include "dmx/DmxPage.h"
#include "rdm/RdmPage.h"

QStringList TForm1::StartupBanner() {
    const QString rule(64, QLatin1Char('-'));
    return {rule, QStringLiteral("System Initialized Successfully!"), rule};
}

void TForm1::NMUDP1DataReceived(std::span<const std::uint8_t> datagram, const QString& fromIp) {
    const artnet::ArtNetLink::Received received = link_.Receive(datagram);
    if (link_.rxLength == 0)
        return;
    if (received.writeBanner)
        for (const QString& line : StartupBanner())
            Log(line);
    DispatchArtNet(fromIp);
}

void TForm1::UpdateScreen() {
    dmx_->monitor.UpdateScreen();
}

void TForm1::DispatchArtNet(const QString& fromIp) {
    const std::span<const std::uint8_t> datagram = link_.RxDatagram();
    const artnet::Route route = artnet::RouteDatagram(datagram);
    if (route == artnet::Route::Drop)
        return;
    // Checked once here for every handler, before any of them reads a field.
    if (const char* problem = artnet::ProtVerProblem(datagram)) {
        LogIgnored(fromIp, QLatin1String(artnet::OpCodeName(artnet::ReadOpCode(datagram))) +
                               QLatin1Char(' ') + QLatin1String(problem));
        return;
    }
    switch (route) {
    case artnet::Route::PollReply:
        nodes_->HandleArtPollReply(datagram, fromIp);
        break;
    case artnet::Route::IpProgReply:
        nodes_->HandleArtIpProgReply(datagram, fromIp);
        break;
    case artnet::Route::TodData:
        rdm_->HandleTodData(datagram, fromIp);
        break;
    case artnet::Route::Rdm:
        rdm_->HandleRdmResponse(datagram, fromIp);
        break;
    case artnet::Route::Dmx: {
        const std::int64_t arrivalNs = ArrivalNs();
        if (options_.countSources)
            dmx_->sourceLists.CountSource(datagram, fromIp, arrivalNs);
        dmx_->monitor.HandleArtDmx(datagram, fromIp, arrivalNs);
    } break;
    case artnet::Route::Drop:
        break;
    }
}
