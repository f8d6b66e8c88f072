#include "dmx/DmxPage.h"

#include "app/TForm1.h"

DmxPage::DmxPage(TForm1& form) : form_(form) {}

void DmxPage::ScrollBarDMXChange() {}
void DmxPage::LoadShowRecords(std::span<const std::uint8_t>) {}
void DmxPage::RenewFaderLabels() {}
void DmxPage::TickJob() {}
void DmxPage::HandleArtDmx(const QString&) {}
