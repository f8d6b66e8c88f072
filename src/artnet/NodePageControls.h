#pragma once
// The "Art-Net" page: the selected node's addresses and universes.
// The layout builds these controls and keeps their layout names as object names; the page
// is handed this struct and touches nothing else of the window.

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class UpDown;

struct NodePageControls {
    QWidget* TabSheet1 = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label11 = nullptr, *Label12 = nullptr;
    QLabel *Label28 = nullptr, *Label29 = nullptr, *Label30 = nullptr, *Label31 = nullptr;
    QComboBox* ComboBox_MAC = nullptr;
    QLineEdit *Edit_IPAddr = nullptr, *Edit_Mask = nullptr, *Edit_gateway = nullptr;
    QComboBox* ComboBox_dhcp = nullptr;
    std::array<QLineEdit*, 4> Edit_Universe{}; // Edit_Universe1..4
    std::array<UpDown*, 4> UpDownUniverse{};   // UpDownUniverse1..4
    QPushButton *SpeedButton4 = nullptr, *SpeedButton25 = nullptr, *SpeedButton6 = nullptr,
                *SpeedButton7 = nullptr, *SpeedButton71 = nullptr;
    QLabel* ImageA = nullptr;
    QFrame* Bevel1 = nullptr;
};
