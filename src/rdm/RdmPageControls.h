#pragma once
// The "RDM" page: the responders behind a port and the one selected.
// The layout builds these controls and keeps their layout names as object names; the page
// is handed this struct and touches nothing else of the window.

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class UpDown;

struct RdmPageControls {
    QWidget* TabSheet2 = nullptr;
    QLabel *LabelUIDnum = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label10 = nullptr,
           *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr, *Label16 = nullptr,
           *port = nullptr;
    QComboBox *ComboBox_UID = nullptr, *ComboBox_Port = nullptr;
    QLineEdit *Edit_footprint = nullptr, *Edit_address = nullptr;
    UpDown* UpDown3 = nullptr;
    QComboBox* ComboBox_personality = nullptr;
    QLineEdit *Edit_DeviceName = nullptr, *Edit_Manu = nullptr, *Edit_Category = nullptr,
              *Edit_Model = nullptr;
    QPushButton *SpeedButton8 = nullptr, *SpeedButton9 = nullptr, *BitBtn_Identify = nullptr;
    QLabel* ImageB = nullptr;
};
