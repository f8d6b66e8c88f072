#pragma once
// The PC's adapters and the send-to address, and the ping of a node.

#include "net/IcmpClient.h"
#include "net/Ipv4.h"

#include <chrono>
#include <exception>
#include <functional>
#include <vector>

class QTimer;
class TForm1;

class NetTools {
public:
    explicit NetTools(TForm1& form);

    // Start-up step 7: every IPv4 address of every interface that is up, in the system's order.
    void ListLocalAdapters();
    void ListLocalAdapters(const std::vector<net::AdapterAddress>& addresses);
    void ComboBox_IPChange();
    // The listed adapters, in list order.
    const std::vector<net::AdapterAddress>& Listed() const { return listed_; }

    // Four pings of Edit_IPAddr, 20 ms apart after each answer or time-out. The click only
    // starts the series: a short timer polls for the answers, so the window never waits.
    void SpeedButton71Click();
    void IdIcmpClient1Reply(const net::EchoStatus& status);
    bool PingRunning() const { return pingsLeft_ > 0; }
    // One poll of the series (the timer's job; tests call it with their own clock).
    void PingPoll();

    net::IcmpClient IdIcmpClient1;
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    static constexpr int kPingPollMs = 5;

private:
    TForm1& form_;
    void SendNextPing();
    void PingFailed(const std::exception& error);

    std::vector<net::AdapterAddress> listed_;
    bool toldWhyNoPing_ = false;
    QTimer* pingTimer_ = nullptr;
    int pingsLeft_ = 0;
    std::chrono::steady_clock::time_point nextPingAt_{};
};
