// The window's 40 ms tick: kept on the steady clock, late ticks run, and the shown page's job.

#include "app/TForm1.h"

#include "app/MessageLog.h"
#include "artnet/UdpEndpoint.h"
#include "dmx/DmxPage.h"
#include "firmware/IapPage.h"
#include "rdm/RdmPage.h"
#include "serial/UsartPage.h"
#include "ui/LogView.h"
#include "ui/ShownPage.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {
// More ticks than this run at once (1 s) are worth a line in the log.
constexpr std::int64_t kCatchUpWorthLogging = 1000 / TickSchedule::kPeriod.count();

// The log repaints from the tick once its period is over: the period ends between two ticks,
// clear of their jitter, so the log keeps one steady pace of every other tick.
constexpr bool ClearOfTicks(std::int64_t periodMs) {
    const std::int64_t offset = periodMs % TickSchedule::kPeriod.count();
    return offset >= 10 && offset <= TickSchedule::kPeriod.count() - 10;
}
static_assert(ClearOfTicks(LogView::kRefreshMs), "the log's period ends clear of the ticks");
} // namespace

bool TForm1::CreateTimer() {
    if (TimerId != 0)
        return true;
    tickSchedule_.Start(TickNow());
    tickTimer_->start(static_cast<int>(TickSchedule::kPeriod.count()));
    TimerId = tickTimer_->isActive() ? static_cast<std::uint32_t>(tickTimer_->timerId()) : 0;
    NMUDP1->SetLevelDataWaitsForTick(TimerId != 0);
    log_->SetTickFlushes(TimerId != 0);
    dmx_->monitor.SetTickRefreshes(TimerId != 0);
    return TimerId != 0;
}

TickSchedule::Clock::time_point TForm1::TickNow() const {
    return options_.tickClock ? options_.tickClock() : TickSchedule::Clock::now();
}

std::int64_t TForm1::ArrivalNs() const {
    using std::chrono::duration_cast, std::chrono::nanoseconds;
    // The receive thread noted the time with the datagram: no clock read per packet. A
    // datagram handed in directly is timed on the tick's clock.
    const std::int64_t arrival = NMUDP1->ArrivalNs();
    if (arrival == 0)
        return duration_cast<nanoseconds>(TickNow().time_since_epoch()).count();
    if (!options_.tickClock)
        return arrival;
    // A stepped clock: the arrival moved by the step. Timed when handled instead, level data
    // would count in batches of a tick and a second's count could be off by a batch.
    return arrival + duration_cast<nanoseconds>(TickNow() - TickSchedule::Clock::now()).count();
}

void TForm1::TickTimerFired() {
    if (TimerId == 0)
        return;
    // Level data that waited for this tick goes first, in the order it came.
    NMUDP1->DeliverWaiting();
    const TickSchedule::Clock::time_point now = TickNow();
    const TickSchedule::Due due = tickSchedule_.Take(now);
    const std::int64_t nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    dmx_->sourceLists.ForgetSilentSources(nowNs);
    for (std::int64_t i = 0; i < due.run && TimerId != 0; ++i)
        OnTick();
    if (due.run - 1 > kCatchUpWorthLogging)
        Log(QStringLiteral("Tick: the program stalled; %1 ms of ticks were run late")
                .arg((due.run - 1) * TickSchedule::kPeriod.count()));
    if (due.skipped > 0)
        Log(QStringLiteral("Tick: the program stalled for more than %1 s; %2 older ticks were "
                           "skipped")
                .arg(TickSchedule::kMaxCatchUp * TickSchedule::kPeriod.count() / 1000)
                .arg(due.skipped));
    // Collected log lines, the VIEW grid and its lists go on screen with the tick: no wake-up
    // of their own, and one paint for all. The log file goes to disk about once a second.
    log_->FlushFromTick();
    dmx_->monitor.FlushScreen();
    if (shownPage_->Is(TabSheet4)) // the lists are on the VIEW page
        dmx_->sourceLists.RefreshSourceList(nowNs);
    if (TimerId == 0)
        return;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(tickSchedule_.Next() - TickNow());
    tickTimer_->start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
}

void TForm1::DestroyTimer() {
    if (TimerId == 0)
        return;
    tickTimer_->stop();
    TimerId = 0;
    NMUDP1->SetLevelDataWaitsForTick(false);
    log_->SetTickFlushes(false);
    dmx_->monitor.SetTickRefreshes(false);
}

void TForm1::OnTick() {
    // Each page's job runs on the GUI thread, so buffers, tables and controls need no lock.
    struct TickScope {
        bool& flag;
        explicit TickScope(bool& f) : flag(f) { flag = true; }
        ~TickScope() { flag = false; }
    } scope(inTick_);
    ++ticksRun_;

    const QWidget* page = shownPage_->Page();
    if (page == TabSheet6) {
        iap_->TickJob();
    } else if (page == TabSheet5) {
        usart_->TickJob();
    } else if (page == TabSheet3) {
        dmx_->TickJob();
    } else if (page == TabSheet2) {
        rdm_->TickJob();
    }
}
