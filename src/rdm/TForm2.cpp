#include "rdm/TForm2.h"

#include "ui/GuardedSlot.h"
#include "app/Language.h"
#include "ui/NumericBox.h"
#include "app/TForm1.h"
#include "ui/ToggleCaption.h"
#include "dmx/DmxPage.h"
#include "rdm/PatchLevels.h"
#include "rdm/PatchListFile.h"
#include "rdm/RdmPage.h"
#include "rdm/RdmUidList.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace {

constexpr int kLevelMax = 255;
constexpr int kMaxUniverse = 32767;
const QString kPatchExtension = QStringLiteral("NOVAGATE");
const QString kNoUid = QStringLiteral("—"); // no responder selected

template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// "0x" and the UID in upper-case hexadecimal without leading zeros, at least two digits.
QString ShortUid(std::uint64_t uid) {
    return QStringLiteral("0x") +
           QString::number(uid, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

std::filesystem::path ToPath(const QString& name) {
#ifdef _WIN32
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

} // namespace

// --- paint box --------------------------------------------------------------------------------

PatchPaintBox::PatchPaintBox(TForm2& form, QWidget* parent) : QWidget(parent), form_(form) {}

void PatchPaintBox::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    form_.PaintBox1Paint(canvas);
}

void PatchPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    form_.PaintBox1MouseDown(at.x(), at.y());
}

void PatchPaintBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    form_.PaintBox1MouseMove(event->buttons(), at.x(), at.y());
}

void PatchPaintBox::mouseReleaseEvent(QMouseEvent*) {
    form_.PaintBox1MouseUp();
}

// --- construction -----------------------------------------------------------------------------

TForm2::TForm2(TForm1& form1, QWidget* parent) : QWidget(parent), form1_(form1) {
    setObjectName(QStringLiteral("Form2"));
    // Closing only hides the window, and it never keeps the program running on its own.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    BuildLayout();
    ApplyDesignAppearance();
    resize(kDesignWidth, kDesignHeight);
    PlaceControls();

    errorDisplay = [this](const QString& message) {
        QMessageBox::critical(this, windowTitle(), message);
    };
    chooseFile = [this](bool save) { return DefaultChooseFile(save); };

    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1Change(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
    connect(ScrollBarDMX, &QScrollBar::valueChanged, this, [this] { ScrollBarDMXChange(); });
    for (int k = 0; k < kFaders; ++k)
        connect(ScrollBar[k], &QScrollBar::valueChanged, this, [this, k] { ScrollBarChange(k); });
    auto showError = [this](const QString& message) { ShowError(message); };
    connect(SpeedButtonclear, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButtonclearClick(); }));
    connect(SpeedButton1, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButton2Click(); }));
    connect(SpeedButton4, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButton6Click(); }));
    connect(SpeedButton7, &QPushButton::clicked, this,
            Guarded(showError, [this] { SpeedButton7Click(); }));
    connect(Edit_dmxuni, &QLineEdit::textChanged, this, [this] { Edit_dmxuniChange(); });
    connect(UpDowndmxuni, &UpDown::clicked, this,
            [this](UpDown::Button button) { UpDowndmxuniClick(button); });
    numericbox::AttachKeyFilter(Edit_dmxuni);
    numericbox::SelectAllOnClick(Edit_dmxuni);

    // 2 before 1: the language file names the list's columns once they exist.
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->clear();
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("Addr"), QStringLiteral("Chan")});
    for (int c = 0; c < 3; ++c)
        ListView1->setColumnWidth(c, 55);

    ApplyPatchLanguage(); // 1

    // 3: the faders start at level 0 before anything listens, so opening sends no frame.
    ScrollBarDMXChange();
    for (QScrollBar* fader : ScrollBar)
        fader->setValue(kLevelMax);
    RenewFaderLabels();

    CenterOnScreen(); // 4: stays hidden
}

void TForm2::BuildLayout() {
    auto add = [this](QWidget* widget, QRect design, bool right = false, bool bottom = false,
                      bool growX = false, bool growY = false) {
        components_.push_back(widget);
        placed_.push_back({widget, design, right, bottom, growX, growY});
    };
    auto label = [this](const char* name, const QString& text) {
        return Named(new QLabel(text, this), name);
    };
    auto button = [this](const char* name, const QString& text) {
        auto* w = Named(new QPushButton(text, this), name);
        w->setFlat(true);
        w->setCursor(Qt::PointingHandCursor);
        return w;
    };

    PaintBox1 = Named(new PatchPaintBox(*this, this), "PaintBox1");
    PaintBox1->setCursor(Qt::PointingHandCursor);
    add(PaintBox1, {0, 0, 713, 353}, false, false, true, true);

    ListView1 = Named(new QTreeWidget(this), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    add(ListView1, {728, 32, 177, 321}, true, false, false, true);

    LabelUID = label("LabelUID", kNoUid);
    add(LabelUID, {720, 0, 200, 28}, true);
    LabelAddr = label("LabelAddr", QStringLiteral("Address:001"));
    add(LabelAddr, {576, 360, 160, 28}, false, true);

    static constexpr std::array<int, kFaders> kFaderLefts = {16,  62,  109, 155, 202, 248,
                                                             295, 341, 388, 434, 481, 528};
    for (int k = 0; k < kFaders; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        ScrollBar[k] = Named(new QScrollBar(Qt::Vertical, this), QByteArray("ScrollBar" + n));
        ScrollBar[k]->setRange(0, kLevelMax);
        // Top is full level; the faders start at level 0.
        ScrollBar[k]->setValue(kLevelMax);
        Label_D[k] = label(QByteArray("Label_D" + n), QStringLiteral("0"));
        Label_C[k] = label(QByteArray("Label_C" + n), QString::number(k + 1));
    }
    for (int k = 0; k < kFaders; ++k)
        add(ScrollBar[k], {kFaderLefts[k], 382, 33, 129}, false, true);
    for (int k = 0; k < kFaders; ++k)
        add(Label_C[k], {kFaderLefts[k] + 8, 514, 40, 16}, false, true);
    for (int k = 0; k < kFaders; ++k)
        add(Label_D[k], {kFaderLefts[k] + 8, 362, 40, 18}, false, true);

    ScrollBarDMX = Named(new QScrollBar(Qt::Horizontal, this), "ScrollBarDMX");
    ScrollBarDMX->setRange(0, 500);
    add(ScrollBarDMX, {8, 530, 561, 23}, false, true);

    Label1 = label("Label1", QStringLiteral("域:"));
    add(Label1, {576, 404, 40, 28}, false, true);
    Edit_dmxuni = Named(new QLineEdit(QStringLiteral("0"), this), "Edit_dmxuni");
    add(Edit_dmxuni, {616, 400, 73, 33}, false, true);
    Label1->setBuddy(Edit_dmxuni);
    UpDowndmxuni = Named(new UpDown(Qt::Horizontal, this), "UpDowndmxuni");
    UpDowndmxuni->setRange(0, kMaxUniverse);
    UpDowndmxuni->setPosition(0);
    add(UpDowndmxuni, {688, 398, 49, 40}, false, true);

    SpeedButtonclear = button("SpeedButtonclear", QStringLiteral("Clean Up"));
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Full height"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Odd"));
    new ToggleCaption(SpeedButton2, QStringLiteral("Odd"), QStringLiteral("Even"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Read"));
    SpeedButton3->setVisible(false);
    SpeedButton4 = button("SpeedButton4", QStringLiteral("Save List"));
    SpeedButton5 = button("SpeedButton5", QStringLiteral("Load List"));
    SpeedButton6 = button("SpeedButton6", QStringLiteral("Write"));
    SpeedButton7 = button("SpeedButton7", QStringLiteral("Cancel Identify"));
    add(SpeedButtonclear, {576, 496, 161, 49}, false, true);
    add(SpeedButton1, {568, 444, 81, 41}, false, true);
    add(SpeedButton2, {656, 444, 81, 41}, false, true);
    add(SpeedButton3, {576, 360, 1, 1}, false, true);
    add(SpeedButton4, {744, 444, 161, 41}, false, true);
    add(SpeedButton5, {744, 496, 161, 49}, false, true);
    add(SpeedButton6, {744, 396, 161, 41}, false, true);
    add(SpeedButton7, {744, 352, 161, 41}, false, true);
}

void TForm2::ApplyDesignAppearance() {
    setWindowTitle(QStringLiteral("RDM System"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(16);
    setFont(windowFont);
    setAutoFillBackground(true);
    QPalette window = palette();
    window.setColor(QPalette::Window, QColor(0x00, 0x00, 0x00)); // the system frame colour
    window.setColor(QPalette::WindowText, Qt::white);
    window.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    window.setColor(QPalette::ButtonText, Qt::white);
    window.setColor(QPalette::Base, Qt::white);
    window.setColor(QPalette::Text, Qt::black);
    setPalette(window);
}

void TForm2::PlaceControls() {
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    for (const Placed& p : placed_) {
        QRect r = p.design;
        if (p.right)
            r.moveLeft(r.left() + dw);
        if (p.bottom)
            r.moveTop(r.top() + dh);
        if (p.growX)
            r.setWidth(std::max(0, r.width() + dw));
        if (p.growY)
            r.setHeight(std::max(0, r.height() + dh));
        p.widget->setGeometry(r);
    }
    // The universe label takes the room its language needs from the box beside it.
    const QRect box = Edit_dmxuni->geometry();
    const int need = std::min(Label1->sizeHint().width(), box.right() - Label1->x() - 48);
    if (need > Label1->width()) {
        Label1->resize(need, Label1->height());
        Edit_dmxuni->setGeometry(QRect(QPoint(Label1->x() + need, box.top()), box.bottomRight()));
    }
}

void TForm2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TForm2::CenterOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TForm2::ShowError(const QString& message) {
    // Painting may move the faders and send; a message box must not open inside a paint.
    if (painting_) {
        QTimer::singleShot(0, this, [this, message] { ShowError(message); });
        return;
    }
    if (errorDisplay)
        errorDisplay(message);
}

QString TForm2::DefaultChooseFile(bool save) {
    QFileDialog dialog(this);
    dialog.setObjectName(save ? QStringLiteral("SavePatch") : QStringLiteral("OpenPatch"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(kPatchExtension);
    // The filter shows the one word; the pattern lets the dialog list the files.
    dialog.setNameFilter(kPatchExtension + QStringLiteral(" (*.") + kPatchExtension +
                         QStringLiteral(")"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// --- language -----------------------------------------------------------------------------

void TForm2::ApplyPatchLanguage() {
    form1_.language().ApplyPatchLanguage(*this, components_, [this] { RenewFaderLabels(); });
    PlaceControls(); // texts of another length
}

void TForm2::RenewFaderLabels() {
    PatchFaderWindowStart = ScrollBarDMX->value();
    for (int k = 0; k < kFaders; ++k)
        Label_C[k]->setText(QString::number(PatchFaderWindowStart + k + 1));
    ShowFrame();
}

void TForm2::ShowFrame() {
    // Showing the frame is not a fader move: nothing is written or sent.
    const auto& frame = form1_.dmx().DmxOutputFrame;
    for (int k = 0; k < kFaders; ++k) {
        const int level = frame[static_cast<std::size_t>(PatchFaderWindowStart + k)];
        const QSignalBlocker quiet(ScrollBar[k]);
        ScrollBar[k]->setValue(kLevelMax - level);
        Label_D[k]->setText(QString::number(level));
    }
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowFrame();
}

// --- the list -----------------------------------------------------------------------------

int TForm2::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return -1;
    return ListView1->indexOfTopLevelItem(selected.constFirst());
}

int TForm2::RowCount() const {
    const auto& table = form1_.rdm().RdmUidList;
    return static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(ListView1->topLevelItemCount()), table.kCapacity));
}

rdm::UidRow& TForm2::Row(int i) {
    return form1_.rdm().RdmUidList.rows[static_cast<std::size_t>(i)];
}

std::vector<patch::Placement> TForm2::Placements() {
    std::vector<patch::Placement> rows(static_cast<std::size_t>(RowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const rdm::UidRow& row = Row(static_cast<int>(i));
        rows[i] = {row.StartAddress, row.Footprint};
    }
    return rows;
}

void TForm2::AddPatchRow(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= rdm::UidTable::kCapacity)
        return;
    const rdm::UidRow& row = Row(i);
    auto* item = new QTreeWidgetItem({QStringLiteral("No.") + QString::number(i + 1),
                                      QString::number(row.StartAddress + 1),
                                      QString::number(row.Footprint)});
    ListView1->addTopLevelItem(item);
}

void TForm2::SelectRow(int i) {
    if (QTreeWidgetItem* item = ListView1->topLevelItem(i)) {
        ListView1->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TForm2::ListView1Click() {
    ListView1Change();
}

void TForm2::ListView1Change() {
    const int selected = SelectedRow();
    if (selected >= 0 && selected < RowCount())
        DragAddress = Row(selected).StartAddress;
    RepaintMap();
}

void TForm2::ShowSelectedUid() {
    const int selected = SelectedRow();
    if (selected < 0 || selected >= RowCount()) {
        LabelUID->setText(kNoUid);
        return;
    }
    const rdm::UidRow& row = Row(selected);
    LabelUID->setText(QStringLiteral("UID:") + ShortUid(row.Uid));
    ScrollBarDMX->setValue(row.StartAddress); // the bar keeps it within 0..500
    ScrollBarDMXChange();
}

// --- the map ------------------------------------------------------------------------------

void TForm2::RepaintMap() {
    PaintBox1->repaint();
}

void TForm2::PaintBox1Paint(QPainter& canvas) {
    const patch::CellSize size =
        patch::FitCellSize({CellWidth, CellHeight}, PaintBox1->width(), PaintBox1->height());
    CellWidth = size.width;
    CellHeight = size.height;

    const int selected = SelectedRow();
    const std::vector<patch::Placement> rows = Placements();
    patch::BuildMap(cells_, rows, selected < static_cast<int>(rows.size()) ? selected : -1,
                    DragAddress);
    if (selected >= 0)
        LabelAddr->setText(QStringLiteral("Address:") + QString::number(DragAddress + 1));

    canvas.setPen(Qt::black);
    for (int cell = 0; cell < patch::kMapCells; ++cell) {
        const patch::Rgb c = patch::ColourOf(cells_.FillOf(cell));
        canvas.setBrush(QColor(c.r, c.g, c.b));
        // The outline is part of the cell: a w × h rectangle strokes w - 1 × h - 1.
        canvas.drawRect((cell % patch::kMapColumns) * CellWidth,
                        (cell / patch::kMapColumns) * CellHeight, CellWidth - 1, CellHeight - 1);
    }

    painting_ = true;
    ShowSelectedUid();
    painting_ = false;
    form1_.sweeps.IdentifySweep.rounds = 2;
}

void TForm2::PaintBox1MouseDown(int x, int y) {
    const std::optional<std::uint16_t> cell = patch::CellAt(x, y, {CellWidth, CellHeight});
    if (!cell)
        return;
    const int channel = *cell + 1;
    form1_.Log(QStringLiteral("RDM Start Address:") + QString::number(channel));
    const int row = patch::FirstRowAtChannel(Placements(), channel);
    if (row >= 0)
        SelectRow(row);
}

void TForm2::PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    const int selected = SelectedRow();
    if (!(buttons & Qt::LeftButton) || selected < 0 || selected >= RowCount())
        return;
    const std::optional<std::uint16_t> cell = patch::CellAt(x, y, {CellWidth, CellHeight});
    if (!cell)
        return;
    DragAddress = patch::DragTo(*cell, Row(selected).Footprint, DragAddress);
    if (*cell != LastDragCell) {
        RepaintMap();
        LastDragCell = *cell;
    }
}

void TForm2::PaintBox1MouseUp() {
    const int selected = SelectedRow();
    if (selected >= 0 && selected < RowCount())
        Row(selected).StartAddress = DragAddress;
}

// --- faders -------------------------------------------------------------------------------

void TForm2::ScrollBarDMXChange() {
    PatchFaderWindowStart = ScrollBarDMX->value();
    const auto& frame = form1_.dmx().DmxOutputFrame;
    for (int k = 0; k < kFaders; ++k)
        Label_C[k]->setText(QString::number(PatchFaderWindowStart + k + 1));
    for (int k = 0; k < kFaders; ++k)
        ScrollBar[k]->setValue(kLevelMax -
                               frame[static_cast<std::size_t>(PatchFaderWindowStart + k)]);
}

void TForm2::ScrollBarChange(int fader) {
    const int level = kLevelMax - ScrollBar[fader]->value();
    form1_.dmx().DmxOutputFrame[static_cast<std::size_t>(PatchFaderWindowStart + fader)] =
        static_cast<std::uint8_t>(level);
    Label_D[fader]->setText(QString::number(level));
    form1_.dmx().RefreshFaders();
    SendFrame();
}

void TForm2::SendFrame() {
    // A failed send is shown once, not for each fader of one button press.
    try {
        form1_.dmx().SendArtDmx();
        sendFailed_ = false;
    } catch (const std::exception& error) {
        if (!sendFailed_)
            ShowError(QString::fromStdString(error.what()));
        sendFailed_ = true;
    }
}

void TForm2::SpeedButtonclearClick() {
    patch::CleanUp(form1_.dmx().DmxOutputFrame);
    for (int k = 0; k < kFaders; ++k) {
        ScrollBar[k]->setValue(kLevelMax);
        Label_D[k]->setText(QStringLiteral("0"));
    }
    form1_.dmx().RefreshFaders();
}

void TForm2::SpeedButton1Click() {
    patch::FullHeight(form1_.dmx().DmxOutputFrame);
    for (int k = 0; k < kFaders; ++k) {
        ScrollBar[k]->setValue(0);
        Label_D[k]->setText(QStringLiteral("255"));
    }
    form1_.dmx().RefreshFaders();
}

void TForm2::SpeedButton2Click() {
    // The state is kept apart from the caption, which the language file may change.
    ToggleCaption* oddEven = ToggleCaption::Of(SpeedButton2);
    const std::string_view next =
        patch::ToggleOddEven(form1_.dmx().DmxOutputFrame, oddEven->IsOn() ? "Even" : "Odd");
    oddEven->Set(next == "Even");
    ScrollBarDMXChange();
    form1_.dmx().RefreshFaders();
}

// --- universe -----------------------------------------------------------------------------

void TForm2::Edit_dmxuniChange() {
    const QString text = Edit_dmxuni->text();
    const std::optional<std::int32_t> value = numericbox::ReadNumber(text);
    const bool digitsOnly = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!value && !digitsOnly) {
        ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    // A run of digits too long for 32 bits is above the limit as well.
    if (!value || *value > kMaxUniverse) {
        Edit_dmxuni->setText(QString::number(kMaxUniverse)); // runs this again
        return;
    }
    const int universe = std::max(*value, 0);
    UpDowndmxuni->setPosition(universe);
    form1_.UpDowndmxuni->setPosition(universe);
    form1_.Edit_dmxuni->setText(text);
}

void TForm2::UpDowndmxuniClick(UpDown::Button button) {
    const QString text = Edit_dmxuni->text();
    const std::optional<std::int32_t> value = numericbox::ReadNumber(text);
    if (!value) {
        ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    Edit_dmxuni->setText(QString::number(next)); // mirrors into the main window
    UpDowndmxuni->setPosition(next);
    form1_.UpDowndmxuni->setPosition(next);
}

// --- patch list files ---------------------------------------------------------------------

void TForm2::SpeedButton4Click() {
    const QString name = chooseFile ? chooseFile(true) : QString();
    if (name.isEmpty())
        return;
    std::vector<patch::PatchRow> rows(static_cast<std::size_t>(RowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const rdm::UidRow& row = Row(static_cast<int>(i));
        // A responder without a start address is stored with 0xFFFF, as E1.20 reports it.
        rows[i] = {row.Uid, row.HasStartAddress ? row.StartAddress : std::uint16_t{0xFFFF},
                   row.Footprint, row.PortAddress};
    }
    const std::string error = patch::SavePatchListFile(ToPath(name), rows);
    if (!error.empty())
        ShowError(QString::fromStdString(error));
}

void TForm2::SpeedButton5Click() {
    const QString name = chooseFile ? chooseFile(false) : QString();
    if (name.isEmpty())
        return;
    // The file is checked whole before the list changes.
    const patch::PatchList list = patch::LoadPatchListFile(ToPath(name));
    if (!list.ok()) {
        ShowError(QString::fromStdString(list.error) +
                  QStringLiteral(". The list was left as it was."));
        return;
    }
    RdmPage& rdm = form1_.rdm();
    const int selected = rdm.SelectedRow();
    const std::uint64_t selectedUid =
        selected >= 0 ? rdm.RdmUidList.rows[static_cast<std::size_t>(selected)].Uid : 0;
    ListView1->clear();
    form1_.ComboBox_UID->clear();
    rdm::UidTable& table = rdm.RdmUidList;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const patch::PatchRow& in = list.rows[i];
        rdm::UidRow& row = table.rows[i];
        row.Uid = in.uid;
        row.HasStartAddress = in.startAddress < 512;
        row.StartAddress = row.HasStartAddress ? in.startAddress : std::uint16_t{0};
        row.Footprint = in.footprint;
        row.PortAddress = in.portAddress;
        form1_.ComboBox_UID->addItem(QString::number(i + 1) + QStringLiteral(" UID:") +
                                     ShortUid(in.uid));
        AddPatchRow(static_cast<int>(i));
    }
    table.count = list.rows.size();
    if (selected >= 0)
        rdm.SelectUid(selectedUid);
    ListView1->clearSelection();
    RepaintMap();
}

// --- writing to the responders ------------------------------------------------------------

void TForm2::SpeedButton6Click() {
    // Paced from a timer. Each request goes to the UID a row held when Write was pressed,
    // with the address the map showed then (an answer arriving meanwhile does not change
    // it). Rows whose start address was never reported, or that have none, are left alone,
    // and the list's selection stays, so the identify sweep keeps to the responder chosen.
    RdmPage& rdm = form1_.rdm();
    std::vector<RdmPacer::Step> steps;
    for (int i = 0; i < RowCount(); ++i) {
        const rdm::UidRow& row = Row(i);
        if (!row.HasStartAddress)
            continue;
        const std::uint64_t uid = row.Uid;
        const int address = row.StartAddress + 1;
        steps.push_back([&rdm, uid, address] {
            rdm.SendWatched(uid, [&rdm, address](int r) { rdm.RdmSetStartAddress(r, address); });
            return true;
        });
    }
    rdm.patchPacer.Start(std::move(steps), [&rdm] { rdm.SpeedButton20Click(); });
}

void TForm2::SpeedButton7Click() {
    // A sweep still running would tell the selected responder to identify again.
    form1_.sweeps.IdentifySweep.rounds = 0;
    form1_.sweeps.IdentifySweep.index = 0;
    RdmPage& rdm = form1_.rdm();
    std::vector<RdmPacer::Step> steps;
    for (int i = 0; i < RowCount(); ++i) {
        const std::uint64_t uid = Row(i).Uid;
        steps.push_back([&rdm, uid] {
            rdm.SendWatched(uid, [&rdm](int r) { rdm.RdmSetIdentify(r, 0); });
            return true;
        });
    }
    rdm.patchPacer.Start(std::move(steps), [this] { SendFrame(); });
}
