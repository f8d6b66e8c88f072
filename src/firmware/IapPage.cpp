#include "firmware/IapPage.h"

#include "app/TForm1.h"

IapPage::IapPage(TForm1& form) : form_(form) {}

std::uint8_t IapPage::NetIapState() const { return kStopped; }
void IapPage::NetIapStep() {}
