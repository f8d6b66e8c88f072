#pragma once
// The RDM patch window: the channel map of all responders, their list, twelve faders on a
// sliding window of channels, the patch list files and the writing of the start addresses.
// Split by purpose: TForm2.cpp (construction, language), TForm2Layout.cpp, TForm2List.cpp
// (the list, its files, the writing), TForm2Map.cpp and TForm2Faders.cpp.

#include "rdm/PatchMap.h"
#include "ui/UpDown.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class DmxPage;
class PageHost;
class RdmPage;
class TForm2;

namespace rdm {
struct UidRow;
}

// The map's paint box: hands painting and the mouse to the window's handlers.
class PatchPaintBox : public QWidget {
    Q_OBJECT
public:
    PatchPaintBox(TForm2& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TForm2& window_;
};

// What the patch window works with beyond its own controls; the main window fills it in.
struct PatchWindowLinks {
    PageHost& host; // the log
    RdmPage& rdm;   // the responder table and list, its requests and its identify sweep
    DmxPage& dmx;   // the output frame the faders move, the page's faders and its send
    // The DMX page's universe box and arrows, kept in step with the window's own.
    QLineEdit* dmxUniverse;
    UpDown* dmxUniverseArrows;
    // Applies the language files to the window's components, then runs renewLabels.
    std::function<void(QWidget& window, const std::vector<QObject*>& components,
                       const std::function<void()>& renewLabels)>
        applyLanguage;
};

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(const PatchWindowLinks& links, QWidget* parent = nullptr);

    // Design client size; the map takes what the window gains or loses.
    static constexpr int kDesignWidth = 920;
    static constexpr int kDesignHeight = 555;
    static constexpr int kFaders = 12;
    static constexpr int kLevelMax = 255; // a fader at the top

    // Selected row of the patch list, -1 for none (read by the identify sweep).
    int SelectedRow() const;

    // --- operations used by the RDM page and the language switch --------------------------
    void ApplyPatchLanguage();
    void AddPatchRow(int i);
    void ShowSelectedUid();
    // Faders and level labels show DmxOutputFrame, quietly (no write, no send).
    void ShowFrame();

    // --- handlers ------------------------------------------------------------------------
    void PaintBox1Paint(QPainter& canvas);
    void PaintBox1MouseDown(int x, int y);
    void PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y);
    void PaintBox1MouseUp();
    void ListView1Click();
    void ListView1Change();
    void ScrollBarDMXChange();
    void ScrollBarChange(int fader); // ScrollBar1Change .. ScrollBar12Change (fader 0..11)
    void SpeedButtonclearClick();    // "Clean Up"
    void SpeedButton1Click();        // "Full height"
    void SpeedButton2Click();        // "Odd" / "Even"
    void SpeedButton4Click();        // "Save List"
    void SpeedButton5Click();        // "Load List"
    void SpeedButton6Click();        // "Write"
    void SpeedButton7Click();        // "Cancel Identify"
    void Edit_dmxuniChange();
    void UpDowndmxuniClick(UpDown::Button button);

    // --- window state --------------------------------------------------------------------
    int CellWidth = 18;
    int CellHeight = 18;
    std::uint16_t DragAddress = 0; // channel index the selected row is drawn at
    std::uint16_t LastDragCell = 0;
    int PatchFaderWindowStart = 0;

    // Controls and non-visual components in layout order (the walk of the language file).
    const std::vector<QObject*>& Components() const { return components_; }

    // Asks for a patch list file name (save: true for "Save List"); empty when cancelled.
    // Tests replace it.
    std::function<QString(bool save)> chooseFile;
    // The message box for refused files and failed saves and sends. Tests replace it.
    std::function<void(const QString&)> errorDisplay;

    // --- controls ------------------------------------------------------------------------
    PatchPaintBox* PaintBox1;
    QTreeWidget* ListView1;
    QLabel* LabelUID;
    QLabel* LabelAddr;
    std::array<QScrollBar*, kFaders> ScrollBar{}; // ScrollBar1..12
    std::array<QLabel*, kFaders> Label_C{};       // channel numbers under the faders
    std::array<QLabel*, kFaders> Label_D{};       // levels above the faders
    QScrollBar* ScrollBarDMX;
    QLabel* Label1; // "域:"
    QLineEdit* Edit_dmxuni;
    UpDown* UpDowndmxuni;
    QPushButton* SpeedButtonclear;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QPushButton* SpeedButton4;
    QPushButton* SpeedButton5;
    QPushButton* SpeedButton6;
    QPushButton* SpeedButton7;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Placed {
        QWidget* widget;
        QRect design;
        bool right;  // keeps its distance to the right edge
        bool bottom; // keeps its distance to the bottom edge
        bool growX;  // stretches with the width
        bool growY;  // stretches with the height
    };

    static inline const QString kNoUid = QStringLiteral("—"); // no responder selected

    void BuildLayout();
    void ApplyDesignAppearance();
    void PlaceControls();
    void CenterOnScreen();
    void RenewFaderLabels();
    int RowCount() const; // list rows that have a table row behind them
    rdm::UidRow& Row(int i);
    std::vector<patch::Placement> Placements();
    void SelectRow(int i);
    void RepaintMap();
    void SendFrame();
    void ShowError(const QString& message);
    QString DefaultChooseFile(bool save);

    PatchWindowLinks links_;
    std::vector<QObject*> components_;
    std::vector<Placed> placed_;
    patch::MapCells cells_;
    bool sendFailed_ = false;
    bool painting_ = false;
};
