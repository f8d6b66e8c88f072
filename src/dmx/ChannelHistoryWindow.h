#pragma once
// The channel history window of the VIEW page: the channels to follow (up to 8, typed as
// "7, 12, 300"), their levels over the last minute with the gaps between packets beneath,
// pause, back to the newest, and the samples as CSV.

#include "dmx/ChannelHistory.h"

#include <QWidget>

#include <functional>

class HistoryPlot;
class PageHost;
class QLabel;
class QLineEdit;
class QPushButton;

class ChannelHistoryWindow : public QWidget {
public:
    ChannelHistoryWindow(PageHost& host, QWidget* parent);

    dmx::ChannelHistory History;
    // Asks for the file to export into (the proposed name given); empty: cancelled.
    std::function<QString(const QString& proposedName)> chooseExportFile;

    void Open(int channel); // shown, following `channel` unless channels were chosen before
    void Follow(const QString& channels); // "7, 12, 300": at most 8 channels of 1 … 512
    void Refresh();                       // the plot follows the samples (from the tick)
    bool ExportTo(const QString& path);
    HistoryPlot* Plot() const { return plot_; }
    QLineEdit* ChannelsBox() const { return channels_; }
    QPushButton* PauseButton() const { return pause_; }

private:
    void ApplyTexts();
    void ShowLegend();

    PageHost& host_;
    QLabel* channelsLabel_;
    QLineEdit* channels_;
    QPushButton *pause_, *newest_, *export_;
    QLabel* legend_;
    HistoryPlot* plot_;
};
