#pragma once
// "config.cfg", the language files and the run-time language switch of the main window.

#include "app/SettingsFiles.h"
#include "net/Ipv4.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class QWidget;
class TForm1;

class Language {
public:
    explicit Language(TForm1& form);

    QString LanguageCode = QStringLiteral("CHS");
    std::int32_t AdapterIndex = 0;
    // The saved choice: its address restores it when indexes moved; none on a first start.
    net::SavedAdapter SavedAdapter;

    void ReadAdapterIndex();
    void WriteAdapterIndex();
    void ApplyMainLanguage();
    void GroupBox1Click();      // switches the main window
    void Label_fernwaveClick(); // switches both windows
    void ToggleLanguage();

    // The patch window's application: its own files ("lang_en_2.ini", "lang_ch_2.ini"),
    // section "Form2", default caption "RDM System", captioned components only. Reads the
    // language from "config.cfg" itself; renewLabels runs after the guarded block.
    void ApplyPatchLanguage(QWidget& window, const std::vector<QObject*>& components,
                            const std::function<void()>& renewLabels);

    // A text of the main window's language file, section "Messages"; `fallback` when the file
    // has none. Texts hold %1, %2 ... for the values the caller fills in.
    QString Text(const char* key, const QString& fallback);

    SettingsFiles& settings() { return settings_; }

private:
    TForm1& form_;
    SettingsFiles settings_;
};
