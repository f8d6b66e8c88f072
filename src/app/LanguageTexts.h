#pragma once
// The texts of a language file that are not component captions, in two sections of their own:
//   [Texts]  per component name: the items of a drop-down list, the lines of a text box, the
//            column headings of a list, or the captions of a toggle button for its states
//            "off|on"; several texts are joined with "|". Other keys name texts the window
//            builds itself (for example "SceneRow", the caption of a scene row before its
//            number).
//   [Hints]  per component name: its tooltip.
// A missing key leaves the text as it is; a list with fewer texts changes only those.

#include <QString>
#include <QStringList>

#include <vector>

class ProfileText;
class QObject;

void ApplyLanguageTexts(const std::vector<QObject*>& components, const ProfileText& file);

// The texts of one "Texts" key, split at "|"; empty when the key is missing.
QStringList LanguageTextList(const ProfileText& file, const QString& key);
