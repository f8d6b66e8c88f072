/*
 * Fault-finding tools under the VIEW page's grid: a flicker finder armed on the current frame, a
 * held snapshot, a compared universe, a channel history window and CSV exports. ViewMonitor feeds
 * the tools through WatchedPacket and OtherPacket, which only update state and set marksDue_.
 * Refresh, run when the screen is flushed, repaints the grid marks when they are due. It rebuilds
 * the details line only when the DetailsKey of what the line shows has changed. Compared levels
 * are read only once comparedHeard_ is set, so a newly chosen universe shows "nothing received
 * yet" until its first packet arrives.
 */
#include "dmx/ViewTools.h"

#include "dmx/ChannelHistoryWindow.h"
#include "dmx/ExportFile.h"
#include "ui/GuardedSlot.h"
#include "ui/LevelGrid.h"
#include "ui/LiveLabel.h"
#include "ui/PageHost.h"
#include "ui/ToggleCaption.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTime>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// A CSV field: quoted when it holds a separator, a quote or a line end.
QString CsvField(const QString& text) {
    // A field without a comma, quote or line end is written as it is. Otherwise it is wrapped in
    // quotes with each inner quote doubled, e.g. say "hi" becomes "say ""hi""".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields)
        quoted << CsvField(f);
    // Every line ends with CRLF, the last one included.
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// A list as it shows: its headings, then each row (children under their parent).
QString TreeCsv(const QTreeWidget& list) {
    QStringList headings;
    for (int c = 0; c < list.columnCount(); ++c)
        headings << list.headerItem()->text(c);
    QString csv = CsvLine(headings);
    // This is a std::function rather than auto so that the lambda can call itself through rows.
    const std::function<void(const QTreeWidgetItem*)> rows = [&](const QTreeWidgetItem* item) {
        // Only leaf rows are written. Parent rows and rows whose first column spans the row are
        // skipped, but their children are still walked.
        if (item->childCount() == 0 && !item->isFirstColumnSpanned()) {
            QStringList fields;
            for (int c = 0; c < list.columnCount(); ++c)
                fields << item->text(c);
            csv += CsvLine(fields);
        }
        for (int i = 0; i < item->childCount(); ++i)
            rows(item->child(i));
    };
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows(list.topLevelItem(i));
    return csv;
}

} // namespace

ViewTools::ViewTools(PageHost& host, const ViewPageControls& controls, const dmx::DmxFrame& frame)
    : host_(host), controls_(controls), frame_(frame) {
    QObject::connect(controls_.SpeedButtonFlicker, &QPushButton::clicked,
                     controls_.SpeedButtonFlicker,
                     Guarded(host_, [this] { SpeedButtonFlickerClick(); }));
    QObject::connect(controls_.SpeedButtonHold, &QPushButton::clicked, controls_.SpeedButtonHold,
                     Guarded(host_, [this] { SpeedButtonHoldClick(); }));
    QObject::connect(controls_.SpeedButtonHistory, &QPushButton::clicked,
                     controls_.SpeedButtonHistory,
                     Guarded(host_, [this] { SpeedButtonHistoryClick(); }));
    QObject::connect(controls_.Edit_compareuni, &QLineEdit::textChanged, controls_.Edit_compareuni,
                     [this](const QString& text) {
                         // The trimmed text must be a number in 0..kMaxUniverse, and anything else
                         // clears the comparison. The same universe typed again, e.g. " 5" after
                         // "5", returns early, so comparedHeard_ stays set.
                         bool ok = false;
                         const int universe = text.trimmed().toInt(&ok);
                         const std::optional<std::uint16_t> now =
                             ok && universe >= 0 && universe <= dmx::kMaxUniverse
                                 ? std::optional<std::uint16_t>(universe)
                                 : std::nullopt;
                         if (now == compared_)
                             return;
                         compared_ = now;
                         // A new universe's levels are unknown until its first packet, so Differs
                         // marks and the compared level stay hidden until then. ShowMarks clears
                         // the old marks at once.
                         comparedHeard_ = false;
                         ShowMarks();
                         Refresh();
                     });
    // Choosing another channel in the grid rebuilds the details line at once, because the channel
    // is part of the key.
    QObject::connect(controls_.StringGrid, &LevelGrid::currentChannelChanged, controls_.StringGrid,
                     [this](int) { Refresh(); });
    // The menu's texts are read when it opens: they follow the language.
    auto* menu = new QMenu(controls_.SpeedButtonExport);
    // The actions are rebuilt each time the menu opens, from the translated text split at '|'. A
    // translation with fewer parts gives empty captions through value().
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        menu->clear();
        const QStringList texts =
            host_
                .Text(QStringLiteral("ExportMenu"),
                      QStringLiteral("Levels as CSV…|Sources as CSV…|Universes as CSV…"))
                .split(QLatin1Char('|'));
        const Export kinds[] = {Export::Levels, Export::Sources, Export::Universes};
        for (std::size_t i = 0; i < std::size(kinds); ++i)
            menu->addAction(texts.value(static_cast<qsizetype>(i)),
                            Guarded(host_, [this, what = kinds[i]] { ChooseAndExport(what); }));
    });
    controls_.SpeedButtonExport->setMenu(menu);
}

std::optional<std::uint16_t> ViewTools::ComparedUniverse() const {
    return compared_;
}

void ViewTools::WatchedPacket(std::int64_t arrivalNs) {
    // flicker_.Take runs for every watched packet even when a comparison is active, because it is
    // evaluated first.
    if (flicker_.Take(frame_) || compared_)
        marksDue_ = true;
    if (history_) {
        // An arrival time of 0 means unknown, so the history uses the steady clock's current time
        // instead.
        if (arrivalNs == 0)
            arrivalNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        history_->History.Record(arrivalNs, frame_);
    }
}

void ViewTools::SpeedButtonHistoryClick() {
    // The window is created on first use and then reused. Its export choice is passed on to
    // whatever chooseExportFile holds when asked, and it gets an empty path when nothing is set.
    if (!history_) {
        history_ = new ChannelHistoryWindow(host_, controls_.TabSheet4->window());
        history_->chooseExportFile = [this](const QString& name) {
            return chooseExportFile ? chooseExportFile(name) : QString();
        };
    }
    history_->Open(controls_.StringGrid->CurrentChannel());
}

void ViewTools::OtherPacket(std::uint16_t universe, std::span<const std::uint8_t> levels) {
    // Only the compared universe's packets are kept. A packet shorter than comparedLevels_ leaves
    // the higher channels at their earlier levels.
    if (!compared_ || universe != *compared_)
        return;
    std::copy_n(levels.begin(), std::min(levels.size(), comparedLevels_.size()),
                comparedLevels_.begin());
    comparedHeard_ = true;
    marksDue_ = true;
}

void ViewTools::ShowMarks() {
    marksDue_ = false;
    LevelGrid* grid = controls_.StringGrid;
    for (std::size_t i = 0; i < dmx::kChannels; ++i) {
        LevelGrid::Mark mark = LevelGrid::Mark::None;
        // A flicker move takes precedence, so Differs is shown only for channels that are Still.
        switch (flicker_.Move(i)) {
        case dmx::ChannelMove::Up:
            mark = LevelGrid::Mark::Up;
            break;
        case dmx::ChannelMove::Down:
            mark = LevelGrid::Mark::Down;
            break;
        case dmx::ChannelMove::Back:
            mark = LevelGrid::Mark::Back;
            break;
        case dmx::ChannelMove::Still:
            if (compared_ && comparedHeard_ && comparedLevels_[i] != frame_[i])
                mark = LevelGrid::Mark::Differs;
            break;
        }
        // Grid channels are numbered from 1 and frame indexes from 0.
        grid->SetMark(static_cast<int>(i) + 1, mark);
    }
}

void ViewTools::LanguageChanged() {
    controls_.StringGrid->SetMarkNames(
        host_
            .Text(QStringLiteral("GridMarks"),
                  QStringLiteral("went up|went down|moved and came back|differs"))
            .split(QLatin1Char('|')));
    // Dropping the shown key forces the details line to be rebuilt in the new language even though
    // nothing it reports has changed.
    shownKey_.reset();
    Refresh();
}

// The key holds everything the details line shows. -1 stands for none in compared, comparedLevel
// and moved, so switching a tool on or off changes the key.
ViewTools::DetailsKey ViewTools::CurrentKey() const {
    const LevelGrid* grid = controls_.StringGrid;
    const int channel = grid->CurrentChannel();
    const auto index = static_cast<std::size_t>(channel - 1);
    DetailsKey key;
    key.channel = channel;
    key.format = static_cast<int>(grid->CurrentFormat());
    key.level = frame_[index];
    key.compared = compared_ ? *compared_ : -1;
    key.comparedLevel = comparedHeard_ ? comparedLevels_[index] : -1;
    key.move = static_cast<int>(flicker_.Move(index));
    key.moved = flicker_.Armed() ? static_cast<long>(flicker_.MovedCount()) : -1;
    // Each differing channel c folds in as h*31 + c. With h starting at 0, channels 3 and 5 give
    // 3*31+5 = 98, so a change in which channels differ usually changes the key.
    if (held_)
        for (std::size_t i = 0; i < dmx::kChannels; ++i)
            if ((*held_)[i] != frame_[i])
                key.heldDiffers = key.heldDiffers * 31 + static_cast<long>(i) + 1;
    key.held = held_.has_value();
    return key;
}

void ViewTools::Refresh() {
    if (marksDue_)
        ShowMarks();
    // The history window is repainted only on every second refresh.
    if (history_ && ++refreshes_ % 2 == 0)
        history_->Refresh();
    // Built again only when something it says changed: this runs with every tick.
    const DetailsKey key = CurrentKey();
    if (shownKey_ && *shownKey_ == key)
        return;
    shownKey_ = key;
    controls_.LabelViewDetails->SetLiveText(Details());
}

QString ViewTools::Details() const {
    const LevelGrid* grid = controls_.StringGrid;
    const int channel = grid->CurrentChannel();
    const auto index = static_cast<std::size_t>(channel - 1);
    // Levels are written in the grid's current format. The format is part of the key, so changing
    // it rebuilds the line.
    const auto shown = [grid](std::uint8_t level) {
        return LevelGrid::LevelText(level, grid->CurrentFormat());
    };
    QStringList parts = {host_.Text(QStringLiteral("ViewChannel"), QStringLiteral("Channel %1: %2"))
                             .arg(channel)
                             .arg(shown(frame_[index]))};
    if (compared_ && comparedHeard_)
        parts << host_.Text(QStringLiteral("ViewCompared"), QStringLiteral("universe %1: %2"))
                     .arg(*compared_)
                     .arg(shown(comparedLevels_[index]));
    else if (compared_)
        parts << host_
                     .Text(QStringLiteral("ViewComparedNone"),
                           QStringLiteral("universe %1: nothing received yet"))
                     .arg(*compared_);
    if (flicker_.Armed()) {
        // ArmedLevel is the channel's level when the finder was armed, so the move text says where
        // the channel started from.
        const QString from = shown(flicker_.ArmedLevel(index));
        switch (flicker_.Move(index)) {
        case dmx::ChannelMove::Up:
            parts << host_.Text(QStringLiteral("FlickerUp"), QStringLiteral("went up from %1"))
                         .arg(from);
            break;
        case dmx::ChannelMove::Down:
            parts << host_.Text(QStringLiteral("FlickerDown"), QStringLiteral("went down from %1"))
                         .arg(from);
            break;
        case dmx::ChannelMove::Back:
            parts << host_
                         .Text(QStringLiteral("FlickerBack"),
                               QStringLiteral("moved and came back to %1"))
                         .arg(from);
            break;
        case dmx::ChannelMove::Still:
            break;
        }
        parts << host_.Text(QStringLiteral("FlickerCount"), QStringLiteral("%1 channels moved"))
                     .arg(flicker_.MovedCount());
    }
    if (held_) {
        QStringList differ;
        for (std::size_t i = 0; i < dmx::kChannels; ++i)
            if ((*held_)[i] != frame_[i])
                differ << QString::number(i + 1);
        // At most twelve differing channels are listed, then an ellipsis, and the count gives the
        // full number. E.g. 20 differing channels show 20, the first 12, and " …".
        constexpr qsizetype kListed = 12;
        if (differ.isEmpty())
            parts << host_
                         .Text(QStringLiteral("HoldMatches"),
                               QStringLiteral("held at %1: matches live"))
                         .arg(heldAt_);
        else
            parts << host_
                         .Text(QStringLiteral("HoldDiffers"),
                               QStringLiteral("held at %1: %2 channels differ: %3"))
                         .arg(heldAt_)
                         .arg(differ.size())
                         .arg(differ.mid(0, kListed).join(QStringLiteral(", ")) +
                              (differ.size() > kListed ? QStringLiteral(" …") : QString()));
        if ((*held_)[index] != frame_[index]) // the chosen channel's held level
            parts << host_.Text(QStringLiteral("HeldLevel"), QStringLiteral("held: %1"))
                         .arg(shown((*held_)[index]));
    }
    return parts.join(QStringLiteral("  ·  "));
}

void ViewTools::SpeedButtonFlickerClick() {
    ToggleCaption* toggle = ToggleCaption::Of(controls_.SpeedButtonFlicker);
    // The button toggles the finder: it disarms when armed and otherwise arms on the current
    // frame. The marks are repainted at once rather than at the next packet.
    if (flicker_.Armed())
        flicker_.Clear();
    else
        flicker_.Arm(frame_);
    toggle->Set(flicker_.Armed());
    ShowMarks();
    Refresh();
}

void ViewTools::SpeedButtonHoldClick() {
    ToggleCaption* toggle = ToggleCaption::Of(controls_.SpeedButtonHold);
    if (held_) {
        held_.reset();
    } else {
        // The hold is a copy of the frame taken now, with its wall-clock time for the details
        // line; clicking again drops it.
        held_ = frame_;
        heldAt_ = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    }
    toggle->Set(held_.has_value());
    Refresh();
}

void ViewTools::ChooseAndExport(Export what) {
    const QString names[] = {QStringLiteral("levels.csv"), QStringLiteral("sources.csv"),
                             QStringLiteral("universes.csv")};
    // When there is no chooser, or it gives an empty path, nothing is written. The file name is
    // picked by the Export value in the order Levels, Sources, Universes.
    const QString path =
        chooseExportFile ? chooseExportFile(names[static_cast<int>(what)]) : QString();
    if (!path.isEmpty())
        ExportTo(what, path);
}

bool ViewTools::ExportTo(Export what, const QString& path) {
    QString csv;
    switch (what) {
    case Export::Levels:
        csv = CsvLine({QStringLiteral("channel"), QStringLiteral("level")});
        for (std::size_t i = 0; i < dmx::kChannels; ++i)
            csv += CsvLine({QString::number(i + 1), QString::number(frame_[i])});
        break;
    case Export::Sources:
        // Sources and universes are exported as the lists show them, so the file matches the
        // screen.
        csv = TreeCsv(*controls_.ListViewSources);
        break;
    case Export::Universes:
        csv = TreeCsv(*controls_.ListViewUniverses);
        break;
    }
    // The text is written as UTF-8, and the result is WriteExport's success.
    const QByteArray bytes = csv.toUtf8();
    return WriteExport(host_, path, std::string_view(bytes.constData(), bytes.size()));
}
