#pragma once
// Node discovery and addressing on the Art-Net page.

#include <QString>

class TForm1;

class NodePage {
public:
    explicit NodePage(TForm1& form);

    void HandleArtPollReply(const QString& fromIp);
    void HandleArtIpProgReply(const QString& fromIp);

private:
    TForm1& form_;
};
