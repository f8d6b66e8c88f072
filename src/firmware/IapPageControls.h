#pragma once
// The "IAP" page: firmware update over the network.
// The layout builds these controls and keeps their layout names as object names; the page
// is handed this struct and touches nothing else of the window.

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

struct IapPageControls {
    QWidget* TabSheet6 = nullptr;
    QLabel* Label27 = nullptr;
    QLineEdit* EditIAP = nullptr;
    QPushButton *SpeedButton16 = nullptr, *SpeedButton17 = nullptr, *SpeedButton19 = nullptr;
    QComboBox* ComboBoxSpeed = nullptr;
    QProgressBar* ProgressBarNetIAP = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QFrame* PanelSave = nullptr;
    QPushButton* SpeedButtonSave = nullptr;
};
