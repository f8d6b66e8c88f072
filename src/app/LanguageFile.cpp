#include "app/LanguageFile.h"

#include "app/ProfileFile.h"
#include "app/SettingsFiles.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace {

struct LanguageError : std::runtime_error {
    explicit LanguageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

QTabWidget* TabOf(const QObject& component) {
    const QObject* stack = component.parent();
    if (!stack || !qobject_cast<const QStackedWidget*>(stack))
        return nullptr;
    return qobject_cast<QTabWidget*>(stack->parent());
}

bool IsPanel(const QObject& component) {
    return component.metaObject() == &QFrame::staticMetaObject;
}

void SetCaption(QObject& component, const QString& text, const LanguageTarget& target) {
    if (HasCaption(component)) {
        if (auto* button = qobject_cast<QAbstractButton*>(&component))
            return button->setText(text);
        if (auto* label = qobject_cast<QLabel*>(&component))
            return label->setText(text);
        if (auto* group = qobject_cast<QGroupBox*>(&component))
            return group->setTitle(text);
        if (QTabWidget* tabs = TabOf(component))
            return tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(&component)), text);
        if (IsPanel(component)) // a panel's caption is hidden behind what it holds
            return static_cast<void>(component.setProperty("caption", text));
    }
    throw LanguageError(
        QStringLiteral("%1 has no caption: the key %1 in section %2 of %3 "
                       "cannot be applied")
            .arg(component.objectName(), QLatin1String(target.section), target.fileName));
}

QColor ReadColour(const ProfileText& file, const char* key, const QString& defaultValue,
                  const LanguageTarget& target) {
    const QString text = file.Text("General", QLatin1String(key), defaultValue);
    if (const std::optional<QColor> colour = ParseColour(text))
        return *colour;
    throw LanguageError(QStringLiteral("'%1' is not a colour: %2 in section General of %3")
                            .arg(text, QLatin1String(key), target.fileName));
}

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, colour);
    widget.setPalette(palette);
}

void SetTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    widget.setPalette(palette);
}

void ApplySteps(QWidget& window, const std::vector<QObject*>& components, const ProfileText& file,
                const LanguageTarget& target) {
    window.setWindowTitle(file.Text("General", QStringLiteral("Caption"), target.defaultCaption));

    QFont font = window.font();
    font.setFamily(
        file.Text("General", QStringLiteral("FontName"), QStringLiteral("MS Sans Serif")));
    window.setFont(font);

    const QColor background =
        ReadColour(file, "BackgroundColor", QStringLiteral("0x002e2e2e"), target);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Button, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    const QColor fontColour = ReadColour(file, "FontColor", QStringLiteral("0x00ffffff"), target);
    palette = window.palette();
    palette.setColor(QPalette::WindowText, fontColour);
    palette.setColor(QPalette::ButtonText, fontColour);
    window.setPalette(palette);

    const std::int32_t size = file.Int("General", "FontSize", 12);
    if (size < 1 || size > 200)
        throw LanguageError(QStringLiteral("%1 is not a font size: FontSize in section General "
                                           "of %2")
                                .arg(size)
                                .arg(target.fileName));
    font.setPointSize(size);
    window.setFont(font);
    // Character sets belong to the platform's old font system; Qt fonts cover every script.
    static_cast<void>(file.Int("General", "Charset", 1));

    const QString own = file.Text(target.section, QLatin1String(target.section), QString());
    if (!own.isEmpty())
        window.setWindowTitle(own);

    for (QObject* component : components) {
        const QString name = component->objectName();
        if (target.skipName && name == target.skipName()) {
            if (target.log)
                target.log(name);
            continue;
        }
        if (target.captionedOnly && !HasCaption(*component))
            continue;
        const QString caption = name.isEmpty() ? QString() : file.Text(target.section, name, {});
        if (!caption.isEmpty())
            SetCaption(*component, caption, target);
        auto* widget = qobject_cast<QWidget*>(component);
        if (widget && widget->testAttribute(Qt::WA_SetFont)) {
            SetBackground(*widget, background);
            QFont controlFont = widget->font();
            controlFont.setFamily(font.family());
            controlFont.setPointSize(size);
            widget->setFont(controlFont);
            SetTextColour(*widget, fontColour);
        }
    }
    window.update();
}

} // namespace

bool HasCaption(const QObject& component) {
    const QVariant marked = component.property("hasCaption");
    if (marked.isValid())
        return marked.toBool();
    return qobject_cast<const QAbstractButton*>(&component) ||
           qobject_cast<const QLabel*>(&component) || qobject_cast<const QGroupBox*>(&component) ||
           TabOf(component) || IsPanel(component);
}

QString CaptionOf(const QObject& component) {
    if (!HasCaption(component))
        return {};
    if (auto* button = qobject_cast<const QAbstractButton*>(&component))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(&component))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(&component))
        return group->title();
    if (QTabWidget* tabs = TabOf(component))
        return tabs->tabText(
            tabs->indexOf(static_cast<QWidget*>(const_cast<QObject*>(&component))));
    return component.property("caption").toString();
}

QString ApplyLanguageFile(QWidget& window, const std::vector<QObject*>& components,
                          const ProfileText& file, const LanguageTarget& target) {
    try {
        ApplySteps(window, components, file, target);
    } catch (const LanguageError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

std::optional<QColor> ParseColour(const QString& text) {
    const QString trimmed = text.trimmed();
    std::string number = trimmed.toStdString();
    if (!number.empty() && number.front() == '$')
        number = "0x" + number.substr(1);
    if (const std::optional<std::int32_t> value = profile::ParseInteger(number)) {
        const auto bgr = static_cast<std::uint32_t>(*value);
        return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF));
    }
    if (QColor::isValidColorName(trimmed))
        return QColor::fromString(trimmed);
    return std::nullopt;
}

std::vector<QObject*> NamedComponents(QWidget& window) {
    std::vector<QObject*> components;
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            components.push_back(child);
    }
    return components;
}
