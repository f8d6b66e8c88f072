#pragma once
// The levels of a few channels over time, one line each, and beneath them the gaps between
// received packets: over 25 ms, over 100 ms and over 1 s each in its own colour. The wheel (or
// + and -) zooms the time shown, dragging (or the arrow keys) pans it, Home goes back to the
// newest; paused, the view stands still while samples keep coming.

#include "ui/HistorySamples.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class HistoryPlot : public QWidget {
    Q_OBJECT
public:
    enum class GapKind { Over25ms, Over100ms, Over1s };
    struct Gap {
        std::int64_t fromNs = 0, toNs = 0;
        GapKind kind = GapKind::Over25ms;
    };
    // The gaps between consecutive samples that end within [fromNs, toNs].
    static std::vector<Gap> Gaps(const HistorySamples& samples, std::int64_t fromNs,
                                 std::int64_t toNs);

    explicit HistoryPlot(QWidget* parent = nullptr);

    void SetSamples(const HistorySamples* samples); // not owned; nullptr: nothing to draw
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    void ShowNewest();         // back to the newest samples, at the zoom chosen
    void Zoom(double factor);  // above 1 shows more time
    void Pan(std::int64_t ns); // towards the newest for a positive span
    // The time shown, [first, last]; following the newest unless paused or panned.
    std::int64_t SpanNs() const { return spanNs_; }
    std::int64_t EndNs() const;
    std::vector<Gap> GapsInView() const;
    static QColor SeriesColour(int series);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect LevelArea() const;
    QRect GapArea() const;

    const HistorySamples* samples_ = nullptr;
    std::int64_t spanNs_ = 60'000'000'000;
    std::optional<std::int64_t> endNs_; // none: the newest sample
    bool paused_ = false;
    QPoint dragFrom_;
    std::int64_t dragEndNs_ = 0;
};
