#pragma once
// The "VIEW" page: the watched universe's levels and who sends them.
// The layout builds these controls and keeps their layout names as object names; the page
// is handed this struct and touches nothing else of the window.

class LevelGrid;
class LiveLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class UpDown;

struct ViewPageControls {
    QWidget* TabSheet4 = nullptr;
    QLabel* Label21 = nullptr;
    QLineEdit* Edit_viewuni = nullptr;
    UpDown* UpDownviewuni = nullptr;
    LevelGrid* StringGrid = nullptr;
    // How levels read: decimal, percent or hexadecimal.
    QLabel* LabelLevelFormat = nullptr;
    QComboBox* ComboBoxLevelFormat = nullptr;
    // Fault-finding: the flicker finder, a held snapshot, a compared universe, the exports, and
    // the line of details for the channel chosen in the grid.
    QPushButton *SpeedButtonFlicker = nullptr, *SpeedButtonHold = nullptr,
                *SpeedButtonHistory = nullptr, *SpeedButtonExport = nullptr;
    QLabel* LabelCompare = nullptr;
    QLineEdit* Edit_compareuni = nullptr;
    LiveLabel* LabelViewDetails = nullptr;
    QPushButton *SpeedButton23 = nullptr, *SpeedButton24 = nullptr;
    QLabel* ImageC = nullptr;
    // Under the grid: who sends the watched universe.
    QLabel *LabelSources = nullptr, *LabelSourceWarning = nullptr;
    QTreeWidget* ListViewSources = nullptr;
    // Every universe seen, under one row that is collapsed at start; a click picks one.
    QTreeWidget* ListViewUniverses = nullptr;
};
