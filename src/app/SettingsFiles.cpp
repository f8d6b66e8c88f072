#include "app/SettingsFiles.h"

#include "app/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <filesystem>

namespace {

std::filesystem::path FsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromStd(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

} // namespace

QString DecodeProfileBytes(const std::string& bytes, bool* gbk) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(view);
    const bool valid = !utf8.hasError();
    if (gbk)
        *gbk = !valid;
    if (valid)
        return text;
    QStringDecoder legacy("GBK");
    return legacy.isValid() ? legacy.decode(view) : QString::fromLatin1(view);
}

ProfileText::ProfileText(const std::string& bytes) {
    const QString text = DecodeProfileBytes(bytes, &gbk_);
    utf8_ = gbk_ ? text.toStdString() : bytes;
}

QString ProfileText::Text(const char* section, const QString& key,
                          const QString& defaultValue) const {
    const std::optional<std::string> value = profile::Find(utf8_, section, key.toStdString());
    return value ? QString::fromStdString(*value) : defaultValue;
}

std::int32_t ProfileText::Int(const char* section, const char* key,
                              std::int32_t defaultValue) const {
    return profile::GetInt(utf8_, section, key, defaultValue);
}

SettingsFiles::SettingsFiles(QString programDir, QString userDir,
                             std::function<void(const QString&)> log)
    : programDir_(std::move(programDir)), userDir_(std::move(userDir)),
      layout_(FindInstallLayout(programDir_)), log_(std::move(log)) {
    if (userDir_.isEmpty())
        userDir_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (userDir_.isEmpty())
        userDir_ = QDir::home().filePath(QStringLiteral(".config/novagate"));
}

QString SettingsFiles::ProgramPath(const QString& name) const {
    return QDir(programDir_).filePath(name);
}

QString SettingsFiles::UserConfigPath() const {
    return QDir(userDir_).filePath(QLatin1String(kConfigName));
}

QString SettingsFiles::ConfigPath() const {
    const QString user = UserConfigPath();
    return UsesUserCopy() ? user : ProgramPath(QLatin1String(kConfigName));
}

bool SettingsFiles::UsesUserCopy() const {
    if (layout_.installed)
        return true;
    const QString user = UserConfigPath();
    return QFileInfo::exists(user) &&
           QFileInfo(user).absoluteFilePath() !=
               QFileInfo(ProgramPath(QLatin1String(kConfigName))).absoluteFilePath();
}

bool SettingsFiles::ConfigExists() const {
    return QFileInfo::exists(ConfigPath());
}

ProfileText SettingsFiles::ReadConfig() {
    const QString path = ConfigPath();
    if (UsesUserCopy())
        TellWhere(path);
    return Read(path);
}

ProfileText SettingsFiles::ReadLanguageFile(const QString& name) {
    const QString path = QDir(layout_.shippedDir).filePath(name);
    if (!QFileInfo::exists(path)) {
        TellOnce(QStringLiteral("Language file: ") + path +
                 QStringLiteral(" is missing; captions keep their defaults"));
        return {};
    }
    TellOnce(QStringLiteral("Language file: ") + path);
    return Read(path);
}

ProfileText SettingsFiles::Read(const QString& path) {
    const profile::FileText file = profile::ReadFile(FsPath(path));
    if (!file.error.empty()) {
        TellOnce(path + QStringLiteral(" is not read: ") + FromStd(file.error));
        return {};
    }
    return ProfileText(file.text);
}

bool SettingsFiles::WriteConfig(const char* section, const char* key, const QString& value) {
    const std::string bytes = value.toStdString();
    const QString user = UserConfigPath();
    if (UsesUserCopy()) {
        std::string error;
        if (!QDir().mkpath(userDir_))
            error = "cannot create the folder " + QFile::encodeName(userDir_).toStdString();
        else
            error = profile::WriteString(FsPath(user), section, key, bytes);
        if (error.empty()) {
            TellWhere(user);
            return true;
        }
        log_(QStringLiteral("Settings could not be saved: ") + FromStd(error));
        return false;
    }

    const QString beside = ProgramPath(QLatin1String(kConfigName));
    const std::string besideError = profile::WriteString(FsPath(beside), section, key, bytes);
    if (besideError.empty())
        return true;

    // The program's folder refuses: start the per-user copy from what is beside the program.
    const profile::FileText current = profile::ReadFile(FsPath(beside));
    std::string userError = profile::CheckWrite(section, key, bytes);
    if (userError.empty() && !QDir().mkpath(userDir_))
        userError = "cannot create the folder " + QFile::encodeName(userDir_).toStdString();
    if (userError.empty())
        userError = profile::ReplaceFile(FsPath(user),
                                         profile::SetString(current.text, section, key, bytes));
    if (userError.empty()) {
        TellWhere(user + QStringLiteral(" (") + beside + QStringLiteral(" cannot be written: ") +
                  FromStd(besideError) + QStringLiteral(")"));
        return true;
    }
    log_(QStringLiteral("Settings could not be saved: ") + FromStd(besideError) +
         QStringLiteral("; ") + FromStd(userError));
    return false;
}

void SettingsFiles::TellWhere(const QString& where) {
    if (toldWhere_)
        return;
    toldWhere_ = true;
    log_(QStringLiteral("Settings are kept in ") + where);
}

void SettingsFiles::TellOnce(const QString& line) {
    if (told_.contains(line))
        return;
    told_.insert(line);
    log_(line);
}
