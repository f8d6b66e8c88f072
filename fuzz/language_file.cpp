// Language files (and config.cfg) as the window reads them: decoded as UTF-8 or GBK, then the
// keys the language step reads, colours included. Applying them to widgets is left out (it
// needs a running window); these are the reads underneath it. Decoding keeps the lines: a
// byte sequence can never join a line to the next one, so a value cannot take over the key
// that follows it.

#include "FuzzCheck.h"
#include "app/LanguageFile.h"
#include "app/SettingsFiles.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool gbk = false;
    const QString decoded = DecodeProfileBytes(bytes, &gbk);
    const auto newlines = static_cast<qsizetype>(std::count(bytes.begin(), bytes.end(), '\n'));
    FUZZ_CHECK(decoded.count(QLatin1Char('\n')) == newlines);

    const ProfileText file(bytes);
    FUZZ_CHECK(file.decodedAsGbk() == gbk);
    (void)file.Text("General", QStringLiteral("Caption"), QStringLiteral("RDM System"));
    (void)file.Text("General", QStringLiteral("FontName"), QStringLiteral("MS Sans Serif"));
    (void)file.Int("General", "FontSize", 12);
    (void)file.Int("General", "IP", 0);
    (void)file.Text("Form1", QStringLiteral("Language"), QStringLiteral("CHS"));
    for (const char* key : {"BackgroundColor", "FontColor"}) {
        const QString text = file.Text("General", QLatin1String(key), QStringLiteral("0"));
        if (const std::optional<QColor> colour = ParseColour(text))
            FUZZ_CHECK(colour->isValid());
    }
    for (const char* name : {"SpeedButton1", "Label1", "TabSheet1", "GroupBox1", "Form2"})
        (void)file.Text("Form1", QLatin1String(name), QString());
    return 0;
}
