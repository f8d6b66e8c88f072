#include "serial/UsartPage.h"

#include "app/TForm1.h"

UsartPage::UsartPage(TForm1& form) : form_(form) {}

void UsartPage::EnumerateSerialPorts() {}
std::uint8_t UsartPage::SessionState() const { return 0; }
void UsartPage::SerialSessionStep() {}
