#include "app/Language.h"

#include "app/AccessibleNames.h"
#include "app/LanguageFile.h"
#include "app/LanguageTexts.h"
#include "app/TForm1.h"
#include "dmx/DmxPage.h"
#include "rdm/ControllerUid.h"
#include "rdm/TForm2.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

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
    // Each installation its own RDM UID: "[RDM] ControllerUid" when set, else one drawn from
    // this machine and folder, so it stays the same from run to run without a write.
    rdm::SetControllerUid(rdm::ControllerUidFromSeed(
        (QSysInfo::machineUniqueId() + FolderOf(form_.ProgramFile(QStringLiteral("x"))))
            .toStdString()));
    if (!settings_.ConfigExists())
        return;
    const ProfileText config = settings_.ReadConfig();
    if (const auto uid = rdm::ParseControllerUid(
            config.Text("RDM", QStringLiteral("ControllerUid"), QString()).toStdString()))
        rdm::SetControllerUid(*uid);
    constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
    const std::int32_t index = config.Int("General", "IP", kNone);
    AdapterIndex = index == kNone ? 0 : index;
    SavedAdapter.index = index == kNone ? std::nullopt : std::optional<std::int32_t>(index);
    SavedAdapter.address =
        config.Text("General", QStringLiteral("IPAddress"), QString()).toStdString();
    form_.dmx().SendMode = dmx::ParseDmxSendMode(
        config.Text("DMX", QStringLiteral("Send"), QStringLiteral("unicast")).toStdString());
}

void Language::WriteAdapterIndex() {
    settings_.WriteConfig("General", "IP", QString::number(AdapterIndex));
    if (!SavedAdapter.address.empty())
        settings_.WriteConfig("General", "IPAddress", QString::fromStdString(SavedAdapter.address));
}

QString Language::ConfiguredLanguage() {
    if (!settings_.ConfigExists())
        return QStringLiteral("CHS");
    return settings_.ReadConfig().Text("Form1", QStringLiteral("Language"), QStringLiteral("CHS"));
}

QString Language::Text(const QString& key, const QString& fallback) const {
    return mainFile_.Text("Texts", key, fallback);
}

void Language::ApplyMainLanguage() {
    LanguageCode = ConfiguredLanguage();
    ApplyAccessibleNames(form_, LanguageCode);
    const QString fileName = LanguageCode == QLatin1String("ENU") ? QStringLiteral("lang_en.ini")
                                                                  : QStringLiteral("lang_ch.ini");
    LanguageTarget target;
    target.section = "Form1";
    target.defaultCaption = QStringLiteral("NOVAGATE V2.0.0");
    target.fileName = fileName;
    target.skipName = [this] { return form_.SpeedButtonSave->text(); };
    target.log = [this](const QString& line) { form_.Log(line); };
    mainFile_ = settings_.ReadLanguageFile(fileName);
    const QString error = ApplyLanguageFile(form_, form_.Components(), mainFile_, target);
    if (!error.isEmpty())
        form_.ShowError(error);
    ApplyLanguageTexts(form_.Components(), mainFile_);
    form_.dmx().faders.RenewFaderLabels();
    form_.dmx().viewTools.LanguageChanged();
    form_.dmx().scenes.RelabelScenes();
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
    const QString code = ConfiguredLanguage();
    ApplyAccessibleNames(window, code);
    const QString fileName = code == QLatin1String("ENU") ? QStringLiteral("lang_en_2.ini")
                                                          : QStringLiteral("lang_ch_2.ini");
    LanguageTarget target;
    target.section = "Form2";
    target.defaultCaption = QStringLiteral("RDM System");
    target.fileName = fileName;
    target.captionedOnly = true;
    const ProfileText file = settings_.ReadLanguageFile(fileName);
    const QString error = ApplyLanguageFile(window, components, file, target);
    if (!error.isEmpty())
        form_.ShowError(error);
    ApplyLanguageTexts(components, file);
    if (renewLabels)
        renewLabels();
}
