#pragma once
// The USART page: serial port list, configuration of a node over the serial line and the
// serial firmware update. The buttons only start the session; its steps, run by the tick
// while this page is shown, do all the port work.

#include "serial/SerialSession.h"
#include "serial/UsartPageControls.h"
#include "ui/UpDown.h"

#include <cstdint>
#include <memory>

class IapPage;
class PageHost;

namespace serial {
class QtSerialLine;
}

class UsartPage : private serial::SerialSessionHost {
public:
    // iap: the firmware image store; this page's file buttons and the serial update use it.
    UsartPage(PageHost& host, const UsartPageControls& controls, IapPage& iap);
    ~UsartPage() override;

    void EnumerateSerialPorts();                                   // start-up step 13
    std::uint8_t SessionState() const { return session_.state(); } // 0 = Idle
    // The page's tick job while it is shown: a step of the session unless it is idle.
    void TickJob();

    serial::SerialSession& session() { return session_; }
    // Uses another line in place of the real port (tests); only while the session is idle.
    bool UseSerialLine(serial::SerialLine& line) { return session_.SetLine(line); }

    // Handlers.
    void SpeedButtonReadIPClick();
    void SpeedButtonWriteIPClick();
    void SpeedButton14Click();
    void Edit_MyuniverseChange();
    void UpDownMyuniverseClick(UpDown::Button button);
    void SpeedButton12Click(); // load the serial image into slot 0, then start the update
    void SpeedButton13Click(); // start the transfer once the loader marker is going out

private:
    void RequestConfig(serial::SerialRequestKind kind);

    // serial::SerialSessionHost
    std::string PortText() const override;
    std::optional<serial::NodeConfigRequest> RequestValues() override;
    void Log(std::string_view utf8Line) override;
    void ShowAnswer(const serial::NodeConfigAnswer& answer) override;
    void SetProgress(int percent) override;
    std::span<const std::uint8_t> ImageSlot() const override;
    std::uint32_t ImageLength() const override;

    PageHost& host_;
    const UsartPageControls ui_;
    IapPage& iap_;
    std::unique_ptr<serial::QtSerialLine> port_;
    serial::SerialSession session_;
};
