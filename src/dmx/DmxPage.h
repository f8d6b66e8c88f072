#pragma once
// DMX output page, scenes and show file, DMX monitor and recording.

#include <QString>

#include <cstdint>
#include <span>

class TForm1;

class DmxPage {
public:
    explicit DmxPage(TForm1& form);

    void ScrollBarDMXChange();                        // start-up step 8
    void LoadShowRecords(std::span<const std::uint8_t> file); // start-up step 18
    void RenewFaderLabels();                          // language step 13
    void TickJob();                                   // scene step, then one ArtDmx
    void HandleArtDmx(const QString& fromIp);

private:
    TForm1& form_;
};
