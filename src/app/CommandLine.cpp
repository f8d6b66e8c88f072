#include "app/CommandLine.h"

#include <string_view>

#ifndef NOVAGATE_VERSION
#define NOVAGATE_VERSION "0.0.0"
#endif

namespace {

constexpr std::string_view kHelp =
    "Usage: novagate [-h | --help] [-v | --version] [Qt options]\n"
    "\n"
    "Finds, configures and tests NOVAGATE nodes over Art-Net (UDP port 6454), RDM and a\n"
    "serial line, and updates their firmware.\n"
    "\n"
    "Options:\n"
    "  -h, --help       print this help and exit\n"
    "  -v, --version    print the version and exit\n"
    "  Qt's own options are accepted as well, for example -platform offscreen.\n"
    "\n"
    "Files:\n"
    "  config.cfg        the chosen adapter and language: beside the program, or in\n"
    "                    ~/.config/novagate/ when installed or when that folder is read-only\n"
    "  lang_*.ini, *.bmp language files and pictures: beside the program, else in\n"
    "                    <prefix>/share/novagate/ (pictures also from the working folder)\n"
    "  fernwave.show     scenes, and fernwave.dmx, the recording: in the working folder\n"
    "\n"
    "Environment:\n"
    "  QT_QPA_PLATFORM=offscreen            run without a display\n"
    "  QT_LOGGING_RULES=novagate.log.info=true\n"
    "                                       copy every log line to standard error\n";

} // namespace

std::optional<std::string> AnswerCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return std::string(kHelp);
        if (arg == "--version" || arg == "-v")
            return std::string("novagate " NOVAGATE_VERSION "\n");
    }
    return std::nullopt;
}
