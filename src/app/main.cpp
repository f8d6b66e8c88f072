#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "app/TerminationSignals.h"
#include "rdm/TForm2.h"

#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace {

// An exception that ends start-up: on standard error, and in a message box, since a tool
// started from its menu entry has no terminal to show it.
void ShowStartupError(const QString& message) {
    std::fprintf(stderr, "novagate: %s\n", message.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QStringLiteral("NOVAGATE"), message);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<std::string> answer = AnswerCommandLine(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "novagate: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "run it on a desktop, under xvfb-run -a, or with "
                             "QT_QPA_PLATFORM=offscreen\n");
        return 2;
    }
    Application app(argc, argv);
    // The menu entry's name: desktops match the running window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.novagate.novagate"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("novagate")));
    try {
        TForm1 form1;
        TForm2 form2(LinkPatchWindow(form1));
        form1.SetForm2(&form2);
        // Ended from outside: as if the window were closed.
        TerminationSignals termination([&form1](int number) {
            std::fprintf(stderr, "novagate: ended by signal %d\n", number);
            form1.close();
            QCoreApplication::quit();
        });
        form1.show();
        return app.exec();
    } catch (const std::exception& error) {
        ShowStartupError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowStartupError(QString());
    }
    return 0;
}
