#pragma once
// Names a screen reader announces for controls that show no text of their own.

#include <QString>

class QWidget;

// Sets the accessible name of every such control under `window` in the language
// ("ENU" English, anything else Chinese).
void ApplyAccessibleNames(QWidget& window, const QString& languageCode);
