/*
 * Constructs the RDM patch window and provides its default error and file-choice hooks. The
 * constructor builds and places the controls, then connects each control's signal to its handler.
 * It then sets up the three-column list and applies the language. Only after that does it set the
 * faders and centre the window, in the order the numbered steps mark. Button handlers go through
 * Guarded together with ShowError, which holds back any message raised during painting. Each
 * showing refreshes the faders from the output frame.
 */
#include "rdm/TForm2.h"

#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kPatchExtension = QStringLiteral("NOVAGATE");

} // namespace

// --- construction -----------------------------------------------------------------------------

TForm2::TForm2(const PatchWindowLinks& links, QWidget* parent) : QWidget(parent), links_(links) {
    setObjectName(QStringLiteral("Form2"));
    // Closing only hides the window, and it never keeps the program running on its own.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    BuildLayout();
    ApplyDesignAppearance();
    resize(kDesignWidth, kDesignHeight);
    PlaceControls();

    // The default hooks, which tests replace: a critical message box titled like the window, and
    // DefaultChooseFile.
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
    // Three equal columns of 55 pixels: number, address and channel count.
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

void TForm2::ShowError(const QString& message) {
    // Painting may move the faders and send; a message box must not open inside a paint.
    if (painting_) {
        QTimer::singleShot(0, this, [this, message] { ShowError(message); });
        return;
    }
    // With no errorDisplay set, the message is dropped.
    if (errorDisplay)
        errorDisplay(message);
}

// Runs a modal dialog. Save mode accepts a new name, and open mode accepts only an existing file.
// Qt appends the default suffix to a name given without one. Cancelling, or ending with no
// selection, returns an empty string, as chooseFile requires.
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
    // Without an applyLanguage link, the fader labels are not renewed here, but the controls are
    // still placed again.
    if (links_.applyLanguage)
        links_.applyLanguage(*this, components_, [this] { RenewFaderLabels(); });
    PlaceControls(); // texts of another length
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs after the base handler and pulls the current output frame into the faders without
    // writing or sending.
    ShowFrame();
}
