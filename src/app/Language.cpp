#include "app/Language.h"

#include "app/AccessibleNames.h"
#include "app/LanguageFile.h"
#include "app/TForm1.h"
#include "dmx/DmxPage.h"
#include "rdm/TForm2.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <limits>

namespace {

QString FolderOf(const QString& path) {
    return QFileInfo(path).path();
}

} // namespace

Language::Language(TForm1& form)
    : form_(form),
      settings_(FolderOf(form.ProgramFile(QLatin1String(SettingsFiles::kConfigName))),
                form.options().userConfigDir, [&form](const QString& line) { form.Log(line); }) {
    // Pictures and the bevel show no caption.
    for (QObject* picture :
         {static_cast<QObject*>(form.ImageA), static_cast<QObject*>(form.ImageB),
          static_cast<QObject*>(form.ImageC), static_cast<QObject*>(form.Bevel1)})
        picture->setProperty("hasCaption", false);
}

void Language::ReadAdapterIndex() {
    if (!settings_.ConfigExists())
        return;
    const ProfileText config = settings_.ReadConfig();
    constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
    const std::int32_t index = config.Int("General", "IP", kNone);
    AdapterIndex = index == kNone ? 0 : index;
    SavedAdapter.index = index == kNone ? std::nullopt : std::optional<std::int32_t>(index);
    SavedAdapter.address =
        config.Text("General", QStringLiteral("IPAddress"), QString()).toStdString();
    form_.dmx().SendMode = dmx::ParseDmxSendMode(
        config.Text("DMX", QStringLiteral("Send"), QStringLiteral("broadcast")).toStdString());
}

void Language::WriteAdapterIndex() {
    settings_.WriteConfig("General", "IP", QString::number(AdapterIndex));
    if (!SavedAdapter.address.empty())
        settings_.WriteConfig("General", "IPAddress", QString::fromStdString(SavedAdapter.address));
}

void Language::ApplyMainLanguage() {
    if (!settings_.ConfigExists())
        return;
    LanguageCode =
        settings_.ReadConfig().Text("Form1", QStringLiteral("Language"), QStringLiteral("CHS"));
    ApplyAccessibleNames(form_, LanguageCode);
    const QString fileName = LanguageCode == QLatin1String("ENU") ? QStringLiteral("lang_en.ini")
                                                                  : QStringLiteral("lang_ch.ini");
    LanguageTarget target;
    target.section = "Form1";
    target.defaultCaption = QStringLiteral("NOVAGATE V2.0.0");
    target.fileName = fileName;
    target.skipName = [this] { return form_.SpeedButtonSave->text(); };
    target.log = [this](const QString& line) { form_.Log(line); };
    const QString error =
        ApplyLanguageFile(form_, form_.Components(), settings_.ReadLanguageFile(fileName), target);
    if (!error.isEmpty())
        form_.ShowError(error);
    form_.dmx().RenewFaderLabels();
}

QString Language::Text(const char* key, const QString& fallback) {
    const QString fileName = LanguageCode == QLatin1String("ENU") ? QStringLiteral("lang_en.ini")
                                                                  : QStringLiteral("lang_ch.ini");
    return settings_.ReadLanguageFile(fileName).Text("Messages", QLatin1String(key), fallback);
}

void Language::ToggleLanguage() {
    LanguageCode =
        LanguageCode == QLatin1String("CHS") ? QStringLiteral("ENU") : QStringLiteral("CHS");
    settings_.WriteConfig("Form1", "Language", LanguageCode);
    ApplyMainLanguage();
}

void Language::GroupBox1Click() {
    ToggleLanguage();
}

void Language::Label_fernwaveClick() {
    ToggleLanguage();
    if (TForm2* form2 = form_.Form2())
        form2->ApplyPatchLanguage();
}

void Language::ApplyPatchLanguage(QWidget& window, const std::vector<QObject*>& components,
                                  const std::function<void()>& renewLabels) {
    if (!settings_.ConfigExists())
        return;
    const QString code =
        settings_.ReadConfig().Text("Form1", QStringLiteral("Language"), QStringLiteral("CHS"));
    ApplyAccessibleNames(window, code);
    const QString fileName = code == QLatin1String("ENU") ? QStringLiteral("lang_en_2.ini")
                                                          : QStringLiteral("lang_ch_2.ini");
    LanguageTarget target;
    target.section = "Form2";
    target.defaultCaption = QStringLiteral("RDM System");
    target.fileName = fileName;
    target.captionedOnly = true;
    const QString error =
        ApplyLanguageFile(window, components, settings_.ReadLanguageFile(fileName), target);
    if (!error.isEmpty())
        form_.ShowError(error);
    if (renewLabels)
        renewLabels();
}
