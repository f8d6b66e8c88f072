#include "rdm/RdmPage.h"

#include "app/TForm1.h"

RdmPage::RdmPage(TForm1& form) : form_(form) {}

void RdmPage::HandleTodData(const QString&) {}
void RdmPage::HandleRdmResponse(const QString&) {}
void RdmPage::RdmGetDeviceInfo() {}
void RdmPage::RdmSetIdentify(std::uint8_t) {}
