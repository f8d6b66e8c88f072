#pragma once
// The "DMX" page: faders, the output universe and the scene list.
// The layout builds these controls and keeps their layout names as object names; the page
// is handed this struct and touches nothing else of the window.

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QWidget;
class UpDown;

struct DmxPageControls {
    QWidget* TabSheet3 = nullptr;
    std::array<QScrollBar*, 12> ScrollBar{}; // ScrollBar1..12 (faders)
    std::array<QLabel*, 12> Label_D{};       // levels above the faders
    std::array<QLabel*, 12> Label_C{};       // channel numbers below the faders
    QScrollBar* ScrollBarDMX = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Edit_dmxuni = nullptr;
    UpDown* UpDowndmxuni = nullptr;
    QPushButton* SpeedButton11 = nullptr;
    QPushButton* SpeedButton_dmxsend = nullptr; // sends the frame: starts the output
    QPushButton* SpeedButton_dmxstop = nullptr; // stops the output
    QLabel* Label_dmxout = nullptr;             // what is sent, to which universe and nodes
    QTreeWidget* ListView1 = nullptr;
    QPushButton *SpeedButton_Add = nullptr, *SpeedButton_Delete = nullptr, *SpeedButton18 = nullptr,
                *SpeedButton22 = nullptr;
    QLabel *Label25 = nullptr, *Label26 = nullptr;
    QComboBox *ComboBox_Fade = nullptr, *ComboBox_Hold = nullptr;
};
