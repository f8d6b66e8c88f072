#include "app/LanguageTexts.h"

#include "app/SettingsFiles.h"
#include "ui/LogView.h"
#include "ui/ToggleCaption.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace {

void SetItems(QComboBox& box, const QStringList& items) {
    const int n = std::min(box.count(), static_cast<int>(items.size()));
    for (int i = 0; i < n; ++i)
        box.setItemText(i, items[i]);
}

// Replaces the first lines of the box; lines written after them (file details) stay.
void SetLeadingLines(QPlainTextEdit& box, const QStringList& lines) {
    const int known = box.property("leadingLines").isValid() ? box.property("leadingLines").toInt()
                                                             : static_cast<int>(lines.size());
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, known - 1);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(lines.join(QLatin1Char('\n')));
    box.setProperty("leadingLines", static_cast<int>(lines.size()));
}

void SetHeadings(QTreeWidget& list, const QStringList& headings) {
    QTreeWidgetItem* header = list.headerItem();
    const int n = std::min(list.columnCount(), static_cast<int>(headings.size()));
    for (int c = 0; c < n; ++c)
        header->setText(c, headings[c]);
}

} // namespace

QStringList LanguageTextList(const ProfileText& file, const QString& key) {
    const QString text = file.Text("Texts", key, QString());
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));
}

void ApplyLanguageTexts(const std::vector<QObject*>& components, const ProfileText& file) {
    for (QObject* component : components) {
        const QString name = component->objectName();
        if (name.isEmpty())
            continue;
        if (auto* widget = qobject_cast<QWidget*>(component)) {
            const QString hint = file.Text("Hints", name, QString());
            if (!hint.isEmpty())
                widget->setToolTip(hint);
        }
        const QStringList texts = LanguageTextList(file, name);
        if (texts.isEmpty())
            continue;
        if (ToggleCaption* toggle = ToggleCaption::Of(component))
            toggle->SetCaptions(texts.value(0), texts.value(1));
        else if (auto* box = qobject_cast<QComboBox*>(component))
            SetItems(*box, texts);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(component))
            SetLeadingLines(*memo, texts);
        else if (auto* log = qobject_cast<LogView*>(component))
            log->SetMenuTexts(texts.value(0), texts.value(1));
        else if (auto* list = qobject_cast<QTreeWidget*>(component))
            SetHeadings(*list, texts);
    }
}
