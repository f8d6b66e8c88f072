#include "artnet/NodePage.h"

#include "app/TForm1.h"

NodePage::NodePage(TForm1& form) : form_(form) {}

void NodePage::HandleArtPollReply(const QString&) {}
void NodePage::HandleArtIpProgReply(const QString&) {}
