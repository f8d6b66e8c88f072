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

    SettingsFiles& settings() { return settings_; }

    // A text the main window builds itself, from the "Texts" section of its language file.
    QString Text(const QString& key, const QString& fallback) const;

private:
    // The language of both windows: "Form1"/"Language" of "config.cfg", and "CHS" on a first
    // start without the file, so the first start looks like every later start in Chinese.
    QString ConfiguredLanguage();

    TForm1& form_;
    SettingsFiles settings_;
    ProfileText mainFile_;
};
