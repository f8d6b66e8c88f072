#pragma once
// RDM discovery, parameter messages and the RDM page.

#include <QString>

#include <cstdint>

class TForm1;

class RdmPage {
public:
    explicit RdmPage(TForm1& form);

    void HandleTodData(const QString& fromIp);
    void HandleRdmResponse(const QString& fromIp);
    // The tick's sweeps address the responder at the window's CurrentUidIndex.
    void RdmGetDeviceInfo();
    void RdmSetIdentify(std::uint8_t value);

private:
    TForm1& form_;
};
