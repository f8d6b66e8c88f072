#pragma once
// The PC's adapters and the send-to address, and the ping of a node.

#include "net/IcmpClient.h"
#include "net/Ipv4.h"

#include <vector>

class TForm1;

class NetTools {
public:
    explicit NetTools(TForm1& form);

    // Start-up step 7: every IPv4 address of every interface that is up, in the system's order.
    void ListLocalAdapters();
    void ListLocalAdapters(const std::vector<net::AdapterAddress>& addresses);
    void ComboBox_IPChange();

    void SpeedButton71Click(); // four pings of Edit_IPAddr
    void IdIcmpClient1Reply(const net::EchoStatus& status);

    net::IcmpClient IdIcmpClient1;

private:
    TForm1& form_;
    bool toldWhyNoPing_ = false;
};
