#pragma once
// "config.cfg", the language files and the run-time language switch of the main window.

#include <QString>

#include <cstdint>

class TForm1;

class Language {
public:
    explicit Language(TForm1& form);

    QString LanguageCode = QStringLiteral("CHS");
    std::int32_t AdapterIndex = 0;

    void ReadAdapterIndex();
    void WriteAdapterIndex();
    void ApplyMainLanguage();
    void GroupBox1Click();
    void Label_fernwaveClick();

private:
    TForm1& form_;
};
