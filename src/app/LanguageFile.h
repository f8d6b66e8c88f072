#pragma once
// Applying a language file to a window: caption, colours and font of the window, captions of
// its components by name, and the window's font on every control that keeps a font of its own.
// The main window and the patch window share it, each with its own section and rules.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class ProfileText;
class QObject;
class QWidget;

// A caption in the toolkit's sense: labels, buttons, group boxes, panels, tab pages. Pictures
// and bevels (QLabel/QFrame marked with the property "hasCaption" false) have none.
bool HasCaption(const QObject& component);
QString CaptionOf(const QObject& component);

struct LanguageTarget {
    const char* section = ""; // component captions, and the key of the window caption
    QString defaultCaption;
    QString fileName; // for messages
    // Patch window: components without a caption are skipped, fonts included. Main window:
    // a key naming such a component is an error that ends the walk.
    bool captionedOnly = false;
    // Main window: a component whose name equals this text (read at each component) is logged
    // through `log` and skipped.
    std::function<QString()> skipName;
    std::function<void(const QString&)> log;
};

// The guarded block: window caption, font, colours, component captions and fonts, repaint.
// The first error ends it, leaving what was done so far; it is returned, empty when none.
QString ApplyLanguageFile(QWidget& window, const std::vector<QObject*>& components,
                          const ProfileText& file, const LanguageTarget& target);

// A colour as 0x00BBGGRR (decimal, "0x" or "$" hexadecimal) or a colour name Qt knows.
std::optional<QColor> ParseColour(const QString& text);

// The named widgets under window in creation order, without the toolkit's own parts.
std::vector<QObject*> NamedComponents(QWidget& window);
