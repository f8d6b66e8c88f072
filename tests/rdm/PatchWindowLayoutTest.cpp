// The patch window as built: controls with their names, kinds, captions and design places,
// what follows the window's edges, its hidden start, and its language file.

#include "PatchWindowFixture.h"
#include "app/Language.h"
#include "ui/UpDown.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace rdmtest {
namespace {

using PatchLayout = PatchWindow;

// One expected control: its object name, the class name its meta-object reports, its geometry at
// the 920 x 555 design size, and an optional caption that is compared only when set.
struct Placed {
    const char* name;
    const char* kind;
    QRect design;
    const char* text = nullptr;
};

// Faders 1, 7 and 12 with a few of their labels stand for the rows of faders; the loop below
// checks each entry for existence, class, place and caption.
const Placed kControls[] = {
    {"PaintBox1", "PatchPaintBox", {0, 0, 713, 353}},
    {"ListView1", "QTreeWidget", {728, 32, 177, 321}},
    {"LabelUID", "QLabel", {720, 0, 200, 28}, "—"},
    {"LabelAddr", "QLabel", {576, 360, 160, 28}, "Address:001"},
    {"ScrollBar1", "QScrollBar", {16, 382, 33, 129}},
    {"ScrollBar7", "QScrollBar", {295, 382, 33, 129}},
    {"ScrollBar12", "QScrollBar", {528, 382, 33, 129}},
    {"Label_D1", "QLabel", {24, 362, 40, 18}, "0"},
    {"Label_C12", "QLabel", {536, 514, 40, 16}, "12"},
    {"ScrollBarDMX", "QScrollBar", {8, 530, 561, 23}},
    {"Label1", "QLabel", {576, 404, 40, 28}, "域:"},
    {"Edit_dmxuni", "QLineEdit", {616, 400, 73, 33}},
    {"UpDowndmxuni", "UpDown", {688, 398, 49, 40}},
    {"SpeedButton7", "QPushButton", {744, 352, 161, 41}, "Cancel Identify"},
    {"SpeedButton6", "QPushButton", {744, 396, 161, 41}, "Write"},
    {"SpeedButton1", "QPushButton", {568, 444, 81, 41}, "Full height"},
    {"SpeedButton2", "QPushButton", {656, 444, 81, 41}, "Odd"},
    {"SpeedButton4", "QPushButton", {744, 444, 161, 41}, "Save List"},
    {"SpeedButtonclear", "QPushButton", {576, 496, 161, 49}, "Clean Up"},
    {"SpeedButton5", "QPushButton", {744, 496, 161, 49}, "Load List"},
};

// Looks the control up by object name among all descendants of the window and returns null when
// none has that name.
QWidget* Find(TForm2& form, const char* name) {
    return form.findChild<QWidget*>(QLatin1String(name));
}

// Only labels and push buttons yield a caption; any other kind gives an empty string, so entries
// for those kinds carry no text.
QString Caption(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    return {};
}

TEST_F(PatchLayout, ControlsSitAtTheirDesignPlaces) {
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("RDM System"));
    EXPECT_EQ(form2->size(), QSize(920, 555));
    EXPECT_FALSE(form2->isVisible()); // created hidden
    for (const Placed& p : kControls) {
        QWidget* w = Find(*form2, p.name);
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_STREQ(w->metaObject()->className(), p.kind) << p.name;
        EXPECT_EQ(w->geometry(), p.design) << p.name;
        if (p.text) {
            EXPECT_EQ(Caption(w), QString::fromUtf8(p.text)) << p.name;
        }
    }
    // isVisibleTo judges the button against its own window, so the hidden window does not decide
    // the result.
    EXPECT_FALSE(form2->SpeedButton3->isVisibleTo(form2.get()));
    EXPECT_EQ(form2->SpeedButton3->text(), QStringLiteral("Read"));
    EXPECT_EQ(form2->ScrollBar[0]->maximum(), 255);
    // Faders are inverted: the top value 255 means level 0.
    EXPECT_EQ(form2->ScrollBar[0]->value(), 255); // level 0
    // With 12 faders, a window start of at most 500 shows channels 501 to 512 at the end.
    EXPECT_EQ(form2->ScrollBarDMX->maximum(), 500);
    EXPECT_EQ(form2->UpDowndmxuni->maximum(), 32767);
    EXPECT_EQ(form2->Edit_dmxuni->text(), QStringLiteral("0"));

    QTreeWidget* list = form2->ListView1;
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("No."));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Addr"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Chan"));
    EXPECT_EQ(list->columnWidth(0), 55);
    EXPECT_EQ(list->columnWidth(1), 55);
    EXPECT_GE(list->columnWidth(2), 55) << "the last column takes the rest of the list";
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    for (int k = 0; k < TForm2::kFaders; ++k)
        EXPECT_EQ(form2->Label_C[k]->text(), QString::number(k + 1));
}

// Growing the window by 200 x 100: the paint box grows by both, the list moves 200 right and grows
// 100 taller, the UID label moves right, and the controls below the map keep their x and move 100
// down.
TEST_F(PatchLayout, MapGrowsListStretchesAndTheRestFollowsTheBottom) {
    form2->show();
    form2->resize(920 + 200, 555 + 100);
    struct Moved {
        const char* name;
        QRect now;
    } cases[] = {
        {"PaintBox1", {0, 0, 913, 453}},       {"ListView1", {928, 32, 177, 421}},
        {"LabelUID", {920, 0, 200, 28}},       {"ScrollBar1", {16, 482, 33, 129}},
        {"Label_C12", {536, 614, 40, 16}},     {"ScrollBarDMX", {8, 630, 561, 23}},
        {"LabelAddr", {576, 460, 160, 28}},    {"Edit_dmxuni", {616, 500, 73, 33}},
        {"SpeedButton7", {744, 452, 161, 41}}, {"SpeedButton5", {744, 596, 161, 49}},
    };
    for (const Moved& m : cases)
        EXPECT_EQ(Find(*form2, m.name)->geometry(), m.now) << m.name;
}

TEST_F(PatchLayout, ClosingOnlyHides) {
    Open({{0x12AB000000C5, 0, 4}});
    ASSERT_TRUE(form2->isVisible());
    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(0));
    Press(0);
    // The drag is left unreleased, so DragAddress holds cell 40 when the window closes; hiding
    // instead of destroying keeps it through show().
    DragTo(40);
    form2->close();
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form2->DragAddress, 40);
    form2->show();
    EXPECT_EQ(form2->DragAddress, 40);
}

// A language file beside the program replaces captions, font and colours, and the fader
// labels are renewed from the frame afterwards.
TEST_F(PatchLayout, LanguageFileAppliesAtConstructionAndOnTheLabelSwitch) {
    // Puts a named file with the given bytes into dir, for the patch window built below to read.
    auto write = [this](const char* name, const QByteArray& text) {
        QFile file(QDir(dir.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The configuration picks ENU, so the English file lang_en_2.ini supplies the captions at
    // construction.
    write("config.cfg", "[Form1]\r\nLanguage=ENU\r\n");
    write("lang_en_2.ini", "[General]\r\nCaption=Patch\r\nBackgroundColor=0x00102030\r\n"
                           "[Form2]\r\nSpeedButton6=Write all\r\nLabel_D3=x\r\n");
    write("lang_ch_2.ini", "[Form2]\r\nForm2=配接\r\nSpeedButton6=写入\r\nLabel_D3=y\r\n");
    // Built after the files exist, so its constructor reads them.
    TForm2 patch(LinkPatchWindow(*form));
    EXPECT_EQ(patch.windowTitle(), QStringLiteral("Patch"));
    EXPECT_EQ(patch.SpeedButton6->text(), QStringLiteral("Write all"));
    // 0x00102030 is read with its low byte as red: red 0x30, green 0x20, blue 0x10.
    EXPECT_EQ(patch.palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
    // The file's Label_D3 entry does not stay: fader labels show the frame level of their channel.
    EXPECT_EQ(patch.Label_D[2]->text(), QStringLiteral("0")); // the number wins

    form->dmx().DmxOutputFrame[2] = 42;
    // The label switch reaches the patch window through the main form, so patch is set there
    // before the click and form2 is set back before patch goes out of scope.
    form->SetForm2(&patch);
    form->language().LanguageCode = QStringLiteral("ENU");
    // With ENU current the click moves to Chinese and lang_ch_2.ini applies; channel 3's label is
    // then renewed from the frame and shows 42.
    form->language().Label_fernwaveClick(); // to Chinese, both windows
    EXPECT_EQ(patch.windowTitle(), QStringLiteral("配接"));
    EXPECT_EQ(patch.SpeedButton6->text(), QStringLiteral("写入"));
    EXPECT_EQ(patch.Label_D[2]->text(), QStringLiteral("42"));
    form->SetForm2(form2.get());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
} // namespace rdmtest
