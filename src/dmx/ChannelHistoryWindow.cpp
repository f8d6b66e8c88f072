/*
 * Builds the channel history window around the History it owns and wires its controls. Typing
 * channels goes through Follow, which parses the text, restarts History only when the list really
 * changed, writes the kept channels back into the box and renews the legend. The plot draws from
 * History itself, so Refresh, called from the tick, only repaints it. Pause and Newest act on the
 * plot and keep the pause button's caption in step, and Export asks chooseExportFile for a path
 * and writes History.Csv through WriteExport.
 */
#include "dmx/ChannelHistoryWindow.h"

#include "dmx/ExportFile.h"
#include "ui/GuardedSlot.h"
#include "ui/HistoryPlot.h"
#include "ui/PageHost.h"
#include "ui/ToggleCaption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <vector>

ChannelHistoryWindow::ChannelHistoryWindow(PageHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), channelsLabel_(new QLabel(this)),
      channels_(new QLineEdit(this)), pause_(new QPushButton(this)), newest_(new QPushButton(this)),
      export_(new QPushButton(this)), legend_(new QLabel(this)), plot_(new HistoryPlot(this)) {
    setObjectName(QStringLiteral("FormHistory"));
    channels_->setObjectName(QStringLiteral("Edit_historyChannels"));
    pause_->setObjectName(QStringLiteral("SpeedButtonHistoryPause"));
    newest_->setObjectName(QStringLiteral("SpeedButtonHistoryNewest"));
    export_->setObjectName(QStringLiteral("SpeedButtonHistoryExport"));
    legend_->setObjectName(QStringLiteral("LabelHistoryLegend"));
    plot_->setObjectName(QStringLiteral("PlotHistory"));
    channelsLabel_->setBuddy(channels_);
    new ToggleCaption(pause_, QStringLiteral("Pause"), QStringLiteral("Go on"));
    auto* top = new QHBoxLayout;
    top->addWidget(channelsLabel_);
    top->addWidget(channels_, 1);
    top->addWidget(pause_);
    top->addWidget(newest_);
    top->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(legend_);
    layout->addWidget(plot_, 1);
    resize(760, 380);
    // Hands the plot this window's History as its sample source, so each repaint draws the samples
    // as they stand then.
    plot_->SetSamples(&History);

    // editingFinished comes on Return and also when the box loses the focus, so Follow runs often
    // with unchanged text; its comparison with the current channels keeps that from wiping the
    // history.
    QObject::connect(channels_, &QLineEdit::editingFinished, this,
                     [this] { Follow(channels_->text()); });
    // The plot's state is flipped first and the caption then set from what the plot reports, so
    // the caption cannot drift from the plot.
    QObject::connect(pause_, &QPushButton::clicked, this, [this] {
        plot_->SetPaused(!plot_->Paused());
        ToggleCaption::Of(pause_)->Set(plot_->Paused());
    });
    QObject::connect(newest_, &QPushButton::clicked, this, [this] {
        plot_->ShowNewest();
        ToggleCaption::Of(pause_)->Set(false);
    });
    // With no chooseExportFile set the path stays empty and nothing is written, the same as a
    // cancelled dialog.
    QObject::connect(export_, &QPushButton::clicked, this, Guarded(host_, [this] {
                         const QString path = chooseExportFile
                                                  ? chooseExportFile(QStringLiteral("history.csv"))
                                                  : QString();
                         if (!path.isEmpty())
                             ExportTo(path);
                     }));
}

void ChannelHistoryWindow::ApplyTexts() {
    setWindowTitle(host_.Text(QStringLiteral("HistoryTitle"), QStringLiteral("Channel history")));
    channelsLabel_->setText(
        host_.Text(QStringLiteral("HistoryChannels"), QStringLiteral("Channels (up to 8):")));
    // One text holds both captions split at '|': "Pause|Go on" gives Pause and Go on. A text
    // without '|' leaves the second caption empty, since QStringList::value returns an empty
    // string past the end.
    const QStringList pause =
        host_.Text(QStringLiteral("HistoryPause"), QStringLiteral("Pause|Go on"))
            .split(QLatin1Char('|'));
    ToggleCaption::Of(pause_)->SetCaptions(pause.value(0), pause.value(1));
    newest_->setText(host_.Text(QStringLiteral("HistoryNewest"), QStringLiteral("Newest")));
    export_->setText(host_.Text(QStringLiteral("HistoryExport"), QStringLiteral("Export CSV…")));
    plot_->setAccessibleName(
        host_.Text(QStringLiteral("HistoryPlot"), QStringLiteral("Channel levels over time")));
}

// Texts are applied on each opening so the current language shows. The clicked channel is taken
// only while nothing is followed, so reopening keeps the earlier choice.
void ChannelHistoryWindow::Open(int channel) {
    ApplyTexts();
    if (History.SeriesCount() == 0)
        Follow(QString::number(channel));
    show();
    raise();
    activateWindow();
}

void ChannelHistoryWindow::Follow(const QString& channels) {
    std::vector<int> chosen;
    // Runs of non-digits all act as separators: "7, 12;300" gives 7, 12 and 300, and "-5" reads as
    // 5.
    for (const QString& word :
         channels.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int channel = word.toInt(&ok);
        // A word is kept only if it is a number, lies in 1 … 512, is not yet chosen and fewer than
        // 8 are chosen: "3 900 3 4" keeps 3 and 4. A digit run too long for an int fails toInt and
        // is dropped.
        if (ok && channel >= 1 && channel <= static_cast<int>(dmx::kChannels) &&
            chosen.size() < dmx::ChannelHistory::kMaxChannels &&
            std::find(chosen.begin(), chosen.end(), channel) == chosen.end())
            chosen.push_back(channel);
    }
    // The same channels again (the box losing the focus says so too) keep their history.
    bool same = static_cast<int>(chosen.size()) == History.SeriesCount();
    // Order counts: "12, 7" after "7, 12" is a new choice and restarts the history.
    for (std::size_t s = 0; same && s < chosen.size(); ++s)
        same = chosen[s] == History.Channel(static_cast<int>(s));
    if (!same)
        History.Choose(chosen);
    QStringList shown;
    for (int channel : chosen)
        shown << QString::number(channel);
    // The box is rewritten from what was kept, so dropped words vanish and the text becomes comma
    // separated.
    channels_->setText(shown.join(QStringLiteral(", ")));
    ShowLegend();
    plot_->update();
}

void ChannelHistoryWindow::ShowLegend() {
    QString legend;
    // Each series gets a square in its plot colour, chosen by series index, followed by its
    // channel number.
    for (int s = 0; s < History.SeriesCount(); ++s)
        legend += QStringLiteral("<span style=\"color:%1\">■</span> %2&nbsp;&nbsp; ")
                      .arg(HistoryPlot::SeriesColour(s).name())
                      .arg(History.Channel(s));
    legend_->setText(legend);
}

void ChannelHistoryWindow::Refresh() {
    // A hidden or paused window is not repainted.
    if (isVisible() && !plot_->Paused())
        plot_->update();
}

bool ChannelHistoryWindow::ExportTo(const QString& path) {
    // The CSV is built from the samples kept at the moment of the export.
    return WriteExport(host_, path, History.Csv());
}
