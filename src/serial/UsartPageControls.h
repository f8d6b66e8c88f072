#pragma once
// The "USART" page: the node reached over the serial line and its firmware.
// The layout builds these controls and keeps their layout names as object names; the page
// is handed this struct and touches nothing else of the window.

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class UpDown;

struct UsartPageControls {
    QWidget* TabSheet5 = nullptr;
    QLabel *Label17 = nullptr, *Label19 = nullptr, *Label20 = nullptr, *Label22 = nullptr,
           *Label23 = nullptr, *Label24 = nullptr;
    QComboBox *ComboBoxPort = nullptr, *ComboBoxIP = nullptr;
    QLineEdit *Edit_MYIP = nullptr, *Edit_MYMASK = nullptr, *Edit_MYGW = nullptr,
              *Edit_Myuniverse = nullptr;
    UpDown* UpDownMyuniverse = nullptr;
    QPushButton *SpeedButtonReadIP = nullptr, *SpeedButtonWriteIP = nullptr,
                *SpeedButton14 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label18 = nullptr;
    QPushButton *SpeedButton15 = nullptr, *SpeedButton12 = nullptr, *SpeedButton13 = nullptr,
                *SavePatch = nullptr;
    QProgressBar* ProgressBarIAP = nullptr;
};
