#pragma once
// The PC's adapters and the send-to address, and the ping of a node.

#include "net/IcmpClient.h"
#include "net/Ipv4.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PageHost;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

// The controls the adapter list and the ping use, with their layout names.
struct NetToolsControls {
    QComboBox* ComboBox_IP = nullptr;     // the PC's adapters
    QComboBox* ComboBoxSend = nullptr;    // where requests go: follows ComboBox_IP
    QPushButton* SpeedButton71 = nullptr; // ping
    QLineEdit* Edit_IPAddr = nullptr;     // the address pinged
};

// Where the chosen adapter is kept between runs ("config.cfg"); the window supplies it.
struct AdapterSettings {
    std::function<net::SavedAdapter()> saved;    // the last run's choice
    std::function<void(std::int32_t index)> use; // the adapter in use from now on
    // The user's choice: in use from now on and kept for the next run.
    std::function<void(std::int32_t index, const std::string& address)> save;
};

// Every IPv4 address of every interface that is up, in the system's order.
std::vector<net::AdapterAddress> SystemAdapters();

class NetTools {
public:
    // adapters: listed in place of the system's (tests list loopback only).
    NetTools(PageHost& host, const NetToolsControls& controls, AdapterSettings settings,
             std::optional<std::vector<net::AdapterAddress>> adapters = std::nullopt);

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
    void SendNextPing();
    void PingFailed(const std::exception& error);

    PageHost& host_;
    NetToolsControls c_;
    AdapterSettings settings_;
    std::optional<std::vector<net::AdapterAddress>> adapters_;
    QObject lifetime_; // parent and context of the timer: it ends with this object
    std::vector<net::AdapterAddress> listed_;
    bool toldWhyNoPing_ = false;
    QTimer* pingTimer_ = nullptr;
    int pingsLeft_ = 0;
    std::chrono::steady_clock::time_point nextPingAt_{};
};
