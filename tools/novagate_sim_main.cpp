// novagate-sim: plays NOVAGATE nodes on loopback so the tool can be tried without hardware.
// Reads "status", "status N" and "quit" on standard input; prints what the nodes receive.

#include "sim/DmxSourcePlayer.h"
#include "sim/NetFirmwareLoader.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"
#include "sim/SerialNode.h"
#include "sim/StandardNode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Flushes after each line so output appears at once even when standard output is a pipe.
void Print(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Leaves *out untouched when the option is absent, so the value preset in the options stays the
// default. A value that is not a whole number or lies outside low..high, e.g. --port 70000, prints
// an error and returns false.
bool ParseInt(const QCommandLineParser& parser, const QString& name, int low, int high, int* out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        std::fprintf(stderr, "novagate-sim: --%s must be a whole number from %d to %d\n",
                     name.toLocal8Bit().constData(), low, high);
        return false;
    }
    *out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("novagate-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates Art-Net nodes on loopback addresses 127.0.0.2 and up.\n"
        "Commands on standard input: status, status N, dmx-stop N, plug N PORT I, quit."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("nodes"), QStringLiteral("Number of nodes (default 3)."),
         QStringLiteral("N")},
        {QStringLiteral("port"), QStringLiteral("UDP port (default 6454)."), QStringLiteral("P")},
        {QStringLiteral("first-address"),
         QStringLiteral("Address of the first node (default 127.0.0.2)."), QStringLiteral("A")},
        {QStringLiteral("per-port"),
         QStringLiteral("Answer ArtPoll with one reply per port (BindIndex 1 to 4).")},
        {QStringLiteral("delay-ms"), QStringLiteral("Delay of every reply."), QStringLiteral("MS")},
        {QStringLiteral("jitter-ms"), QStringLiteral("Random extra delay, plus or minus."),
         QStringLiteral("MS")},
        {QStringLiteral("drop"), QStringLiteral("Share of replies lost, 0 to 1."),
         QStringLiteral("RATE")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the delay and drop draws."),
         QStringLiteral("S")},
        {QStringLiteral("rdm"),
         QStringLiteral("RDM responders behind each port that has them (default 4)."),
         QStringLiteral("N")},
        {QStringLiteral("rdm-ports"),
         QStringLiteral("Ports, from A, that have RDM responders (default 1)."),
         QStringLiteral("K")},
        {QStringLiteral("unsolicited-ms"),
         QStringLiteral("Chatty nodes: send ArtPollReply this often to each controller whose "
                        "ArtPoll asked for replies on change (they are sent on every change "
                        "anyway)."),
         QStringLiteral("MS")},
        {QStringLiteral("shared-ip"),
         QStringLiteral("The first N nodes share the first address (different MACs)."),
         QStringLiteral("N")},
        {QStringLiteral("zero-mac"),
         QStringLiteral("The first N nodes report MAC 00:00:00:00:00:00."), QStringLiteral("N")},
        {QStringLiteral("standard"),
         QStringLiteral(
             "Every node plays a strict Art-Net 4 node: one ArtPollReply per port "
             "(BindIndex 1 to 4), ArtTodData only for ArtTodRequest and ArtTodControl "
             "AtcFlush, broadcast, Port 1 per bind; ArtRdm only for UIDs in its table.")},
        {QStringLiteral("standard-nodes"),
         QStringLiteral("Only these nodes are strict Art-Net 4 nodes, the others NOVAGATE nodes: "
                        "node numbers from 1, e.g. 1,3-4."),
         QStringLiteral("LIST")},
        {QStringLiteral("quiet"), QStringLiteral("Print only status output, not each request.")},
        {QStringLiteral("dmx-source"),
         QStringLiteral("A DMX source: node k (k-th given) sends ArtDmx of UNIVERSE at RATE "
                        "packets/s, skipping one sequence number every GAP packets (0 or left "
                        "out: never). Give it once per source, e.g. --dmx-source 7:44:100 "
                        "--dmx-source 7:30:100."),
         QStringLiteral("UNIVERSE:RATE[:GAP]")},
        {QStringLiteral("dmx-to"),
         QStringLiteral("Address the DMX sources send to (default 127.0.0.1, the tool)."),
         QStringLiteral("A")},
        {QStringLiteral("serial"),
         QStringLiteral("Also a serial node on a pseudo-terminal; its path is printed.")},
    });
    // Handles --help and rejects unknown options before any parsing below.
    parser.process(app);

    sim::NodeSimulator::Options options;
    // Port and seed are parsed into ints first because their option fields are unsigned of other
    // widths; the ranges below keep both values convertible.
    int port = options.port;
    int seed = static_cast<int>(options.seed);
    // The first bad option stops parsing; usage errors exit with 2, failures to start exit with 1.
    if (!ParseInt(parser, QStringLiteral("nodes"), 1, sim::NodeSimulator::kMaxNodes,
                  &options.nodes) ||
        !ParseInt(parser, QStringLiteral("port"), 1, 65535, &port) ||
        !ParseInt(parser, QStringLiteral("delay-ms"), 0, 60000, &options.delayMs) ||
        !ParseInt(parser, QStringLiteral("jitter-ms"), 0, 60000, &options.jitterMs) ||
        !ParseInt(parser, QStringLiteral("seed"), 0, 0x7FFFFFFF, &seed) ||
        !ParseInt(parser, QStringLiteral("unsolicited-ms"), 0, 600000, &options.unsolicitedMs) ||
        !ParseInt(parser, QStringLiteral("shared-ip"), 0, sim::NodeSimulator::kMaxNodes,
                  &options.sharedIpNodes) ||
        !ParseInt(parser, QStringLiteral("zero-mac"), 0, sim::NodeSimulator::kMaxNodes,
                  &options.zeroMacNodes))
        return 2;
    sim::RdmSimOptions rdm;
    if (!ParseInt(parser, QStringLiteral("rdm"), 0, 1000, &rdm.respondersPerPort) ||
        !ParseInt(parser, QStringLiteral("rdm-ports"), 0, 4, &rdm.ports))
        return 2;
    // The range checks above keep these conversions within the target types.
    options.port = static_cast<std::uint16_t>(port);
    options.seed = static_cast<std::uint32_t>(seed);
    options.perPortReplies = parser.isSet(QStringLiteral("per-port"));
    if (parser.isSet(QStringLiteral("drop"))) {
        bool ok = false;
        options.dropRate = parser.value(QStringLiteral("drop")).toDouble(&ok);
        // A value that is not a number, or lies outside 0 to 1, is a usage error.
        if (!ok || options.dropRate < 0.0 || options.dropRate > 1.0) {
            std::fprintf(stderr, "novagate-sim: --drop must be a number from 0 to 1\n");
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("first-address"))) {
        bool ok = false;
        const QHostAddress first(parser.value(QStringLiteral("first-address")));
        // toIPv4Address clears ok for text that is not an IPv4 address, including IPv6 text.
        options.firstAddress = first.toIPv4Address(&ok);
        if (!ok) {
            std::fprintf(stderr, "novagate-sim: --first-address must be a dotted IPv4 address\n");
            return 2;
        }
    }

    // One flag per node, all set by --standard or all clear; --standard-nodes then sets individual
    // ones.
    std::vector<bool> standard(static_cast<std::size_t>(options.nodes),
                               parser.isSet(QStringLiteral("standard")));
    if (parser.isSet(QStringLiteral("standard-nodes"))) {
        QString listError;
        // With --standard also given, ParseNodeList is not called, listError stays empty, and the
        // message asks for only one of the two options.
        if (parser.isSet(QStringLiteral("standard")) ||
            !sim::ParseNodeList(parser.value(QStringLiteral("standard-nodes")), options.nodes,
                                &standard, &listError)) {
            std::fprintf(stderr, "novagate-sim: --standard-nodes: %s\n",
                         listError.isEmpty() ? "give either --standard or --standard-nodes"
                                             : listError.toLocal8Bit().constData());
            return 2;
        }
    }

    std::vector<sim::DmxSourceOption> dmxSources;
    // values() returns every occurrence of the option, in the order given.
    for (const QString& text : parser.values(QStringLiteral("dmx-source"))) {
        QString sourceError;
        const auto source = sim::ParseDmxSourceOption(text, &sourceError);
        if (!source) {
            std::fprintf(stderr, "novagate-sim: --dmx-source: %s\n",
                         sourceError.toLocal8Bit().constData());
            return 2;
        }
        dmxSources.push_back(*source);
    }
    // Source k is played by node k, so there cannot be more sources than nodes.
    if (static_cast<int>(dmxSources.size()) > options.nodes) {
        std::fprintf(stderr, "novagate-sim: %d DMX sources need at least as many nodes (--nodes)\n",
                     static_cast<int>(dmxSources.size()));
        return 2;
    }
    bool dmxToOk = false;
    const QHostAddress dmxTo(parser.isSet(QStringLiteral("dmx-to"))
                                 ? parser.value(QStringLiteral("dmx-to"))
                                 : QStringLiteral("127.0.0.1"));
    dmxTo.toIPv4Address(&dmxToOk);
    if (!dmxToOk) {
        std::fprintf(stderr, "novagate-sim: --dmx-to must be a dotted IPv4 address\n");
        return 2;
    }

    // RDM responders, the standard flags and the firmware loader are installed on the simulator
    // before Start.
    sim::NodeSimulator simulator(options);
    sim::InstallRdmResponders(simulator, rdm);
    sim::MarkStandardNodes(simulator, standard);
    sim::InstallNetFirmwareLoader(simulator);
    // Left unset under --quiet, so only status output is printed.
    if (!parser.isSet(QStringLiteral("quiet")))
        simulator.log = Print;
    QString error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "novagate-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    Print(QStringLiteral("novagate-sim: %1 node(s) on UDP port %2; the tool reaches them through "
                         "the loopback entry (127.0.0.1, broadcast 127.255.255.255)")
              .arg(simulator.NodeCount())
              .arg(simulator.port()));
    Print(simulator.StatusText());
    // The RDM status is printed only when it has text, e.g. not when no port has responders.
    if (const QString rdmStatus = sim::RdmStatusText(simulator); !rdmStatus.isEmpty())
        Print(rdmStatus);

    // Stays null when no DMX source was given; the dmx-stop command relies on its range check
    // against dmxSources to avoid it.
    std::unique_ptr<sim::DmxSourcePlayer> dmxPlayer;
    if (!dmxSources.empty()) {
        dmxPlayer =
            std::make_unique<sim::DmxSourcePlayer>(simulator, dmxSources, dmxTo, simulator.port());
        dmxPlayer->Start();
        // Sources are numbered from 1, and source k is labelled with node k, the node that plays
        // it.
        for (std::size_t k = 0; k < dmxSources.size(); ++k)
            Print(QStringLiteral("novagate-sim: DMX source %1 (node %1) sends universe %2 at %3 "
                                 "packets/s to %4")
                      .arg(k + 1)
                      .arg(dmxSources[k].universe)
                      .arg(dmxSources[k].rate)
                      .arg(dmxTo.toString()));
    }

    // Constructed in every run but started only with --serial.
    sim::SerialNodeSim serialNode;
    const bool serial = parser.isSet(QStringLiteral("serial"));
    if (serial) {
        if (!parser.isSet(QStringLiteral("quiet")))
            serialNode.SetEventHandler([](const std::string& event) { // on the node's thread
                std::fprintf(stdout, "serial node: %s\n", event.c_str());
                std::fflush(stdout);
            });
        std::string serialError;
        // A serial node that cannot start ends the program with status 1.
        if (!serialNode.Start(&serialError)) {
            std::fprintf(stderr, "novagate-sim: serial node: %s\n", serialError.c_str());
            return 1;
        }
        Print(QStringLiteral("novagate-sim: serial node on %1; type that path into the tool's "
                             "serial port box")
                  .arg(QString::fromStdString(serialNode.PortPath())));
    }

    // Watches standard input from within the Qt event loop, so commands are read while the nodes
    // keep running.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        // At most 255 bytes are read per notification.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            // At end of input a notifier left enabled would keep firing, so it is switched off.
            input.setEnabled(false); // no terminal (run in the background): keep running
            return;
        }
        // One read can hold several commands; each line is handled in turn.
        const QStringList lines =
            QString::fromLocal8Bit(buffer, static_cast<int>(n)).split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            // simplified collapses runs of whitespace, so extra spaces between words are accepted.
            const QStringList words = raw.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            if (words[0] == QLatin1String("quit")) {
                // Ends the event loop; exec below then returns.
                QCoreApplication::quit();
            } else if (words[0] == QLatin1String("status") && words.size() == 1) {
                Print(simulator.StatusText());
                if (const QString rdmStatus = sim::RdmStatusText(simulator); !rdmStatus.isEmpty())
                    Print(rdmStatus);
                // The serial line is added only when the serial node was started.
                if (serial)
                    Print(QString::fromStdString(serialNode.StatusLine()));
            } else if (words[0] == QLatin1String("dmx-stop") && words.size() == 2) {
                bool ok = false;
                const int number = words[1].toInt(&ok);
                // With no DMX sources the range is empty, so any number is reported as missing.
                if (ok && number >= 1 && number <= static_cast<int>(dmxSources.size())) {
                    dmxPlayer->Stop(number - 1);
                    Print(QStringLiteral("DMX source %1 stopped").arg(number));
                } else {
                    Print(QStringLiteral("no DMX source %1 (1 to %2)")
                              .arg(words[1])
                              .arg(dmxSources.size()));
                }
            } else if (words[0] == QLatin1String("plug") && words.size() == 4) {
                // plug N PORT I: responder I (from 1) plugged in behind port PORT (A-D) of
                // node N, found by the next discovery
                bool okNode = false;
                bool okIndex = false;
                const int number = words[1].toInt(&okNode);
                // The port letter is taken case-insensitively, A being 0; e.g. "plug 1 C 5" gives
                // node 0, port 2 and responder 4, and PlugResponder decides whether those exist.
                const int port = words[2].toUpper().at(0).unicode() - 'A';
                const int index = words[3].toInt(&okIndex);
                if (okNode && okIndex && sim::PlugResponder(simulator, number - 1, port, index - 1))
                    Print(QStringLiteral("responder plugged in"));
                else
                    Print(QStringLiteral("cannot plug: plug N PORT I, e.g. plug 1 C 5"));
            } else if (words[0] == QLatin1String("status")) {
                bool ok = false;
                const int number = words[1].toInt(&ok);
                if (ok && number >= 1 && number <= simulator.NodeCount())
                    Print(simulator.StatusLine(number - 1));
                else
                    Print(QStringLiteral("no node %1 (1 to %2)")
                              .arg(words[1])
                              .arg(simulator.NodeCount()));
            } else {
                // Anything else, including known commands with the wrong number of words, prints
                // the command list.
                Print(
                    QStringLiteral("commands: status, status N, dmx-stop N, plug N PORT I, quit"));
            }
        }
    });
    // Runs until quit; the nodes, DMX sources and serial node are served from this event loop.
    return QCoreApplication::exec();
}
