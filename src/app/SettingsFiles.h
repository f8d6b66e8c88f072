#pragma once
// Where "config.cfg" and the language files live, and their texts decoded. Run from its build
// folder both sit beside the program file; when that folder cannot be written the settings move
// to a per-user folder, which is read first from then on. Installed (InstallLayout), the
// language files are read from the shared data folder and the settings are kept per user only.

#include "app/InstallLayout.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

// A profile file's text as UTF-8: read as UTF-8 when it is valid UTF-8, else as GBK.
class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(const std::string& bytes);

    QString Text(const char* section, const QString& key, const QString& defaultValue) const;
    std::int32_t Int(const char* section, const char* key, std::int32_t defaultValue) const;
    bool decodedAsGbk() const { return gbk_; }

private:
    std::string utf8_;
    bool gbk_ = false;
};

QString DecodeProfileBytes(const std::string& bytes, bool* gbk = nullptr);

class SettingsFiles {
public:
    static constexpr const char* kConfigName = "config.cfg";

    // userDir empty: the per-user configuration folder of the platform.
    SettingsFiles(QString programDir, QString userDir, std::function<void(const QString&)> log);

    QString ProgramPath(const QString& name) const;
    QString UserConfigPath() const;
    const InstallLayout& layout() const { return layout_; }

    // "config.cfg": the per-user copy when there is one, else the one beside the program.
    QString ConfigPath() const;
    bool ConfigExists() const;
    ProfileText ReadConfig();

    // A language file from the shipped files; a missing file reads as empty. The first read of
    // each file logs its path, so the log tells which file gave the captions.
    ProfileText ReadLanguageFile(const QString& name);

    // Writes one key of "config.cfg". When the program's folder refuses the write, the key goes
    // into a per-user copy that keeps the other keys. Failures are logged; false when nothing
    // could be written.
    bool WriteConfig(const char* section, const char* key, const QString& value);

private:
    bool UsesUserCopy() const;
    ProfileText Read(const QString& path);
    void TellWhere(const QString& where);
    void TellOnce(const QString& line);

    QString programDir_;
    QString userDir_;
    InstallLayout layout_;
    std::function<void(const QString&)> log_;
    bool toldWhere_ = false;
    QSet<QString> told_;
};
