#include "rdm/TForm2.h"

#include "app/Language.h"
#include "app/LanguageFile.h"
#include "app/TForm1.h"

TForm2::TForm2(TForm1& form1, QWidget* parent) : QWidget(parent), form1_(form1) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("RDM System"));
    ApplyPatchLanguage();
}

int TForm2::SelectedRow() const {
    return -1;
}

void TForm2::ApplyPatchLanguage() {
    form1_.language().ApplyPatchLanguage(*this, NamedComponents(*this), {});
}
