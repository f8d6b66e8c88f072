#include "app/Language.h"

#include "app/TForm1.h"

Language::Language(TForm1& form) : form_(form) {}

void Language::ReadAdapterIndex() {}
void Language::WriteAdapterIndex() {}
void Language::ApplyMainLanguage() {}
void Language::GroupBox1Click() {}
void Language::Label_fernwaveClick() {}
