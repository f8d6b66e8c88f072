#include "FuzzWindow.h"

#include "artnet/ArtNetPacket.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace fuzzwindow {

// Made once and never destroyed: what Qt keeps for the life of the process stays reachable
// and is not taken for a leak when the process ends. The scratch folder goes at exit.
TForm1& Window() {
    static TForm1* window = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        static const QString dir = [] {
            QTemporaryDir scratch;
            scratch.setAutoRemove(false);
            return scratch.path();
        }();
        std::atexit([] { QDir(dir).removeRecursively(); });
        TForm1::Options o;
        o.localPort = 0;
        o.remotePort = 0;
        o.adapters = std::vector<net::AdapterAddress>{{"127.0.0.1", "255.0.0.0", true, true}};
        o.programDir = o.dataDir = dir;
        o.userConfigDir = dir + QStringLiteral("/user");
        o.logDir = dir + QStringLiteral("/log");
        o.startTick = false;
        auto* form = new TForm1(o);
        form->errorDisplay = [](const QString&) {};
        form->confirmDisplay = [](const QString&) { return false; };
        return form;
    }();
    return *window;
}

bool Deliver(std::span<const std::uint8_t> datagram) {
    if (datagram.size() > artnet::kRxBufferSize)
        return false;
    static const QString from = QStringLiteral("127.0.0.2");
    Window().NMUDP1DataReceived(datagram, from);
    return true;
}

} // namespace fuzzwindow

// The window is made before the first input, so what it allocates once is not taken for a leak
// of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzwindow::Window();
    return 0;
}
