/*
 * Counts power and energy for the strip and checks alarms from each frame the session announces,
 * as well as from link loss and stale changes. The constructor reads the alarm limits and the
 * strip switch from the store and adds the Alarms page. When the strip is on and there is a
 * recorder, it asks the recorder to count yesterday and today from stored frames. Until that
 * answer comes, live samples are counted and also kept in sinceHistory_. takeHistory then replaces
 * the live counter with the history's counter plus the kept samples from historyEndMs_ on. Every
 * alarm, from any of the three sources, goes through raiseAlarm: banner, recorded event, tray
 * message and signal.
 */
#include "app/insight_feature.h"

#include "device/device_session.h"
#include "insight/frame_samples.h"
#include "insight/insight_settings.h"
#include "log/tick_texts.h"
#include "monitoring/frame_records.h"
#include "monitoring/stale_monitor.h"
#include "recorder/recorder.h"
#include "ui/insight/alarm_banner.h"
#include "ui/insight/alarms_page.h"
#include "ui/insight/energy_strip.h"
#include "ui/main/measure_panel.h"
#include "ui/monitoring/monitoring_window.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSystemTrayIcon>

namespace orvex {

namespace {

// Frames kept while the history is read; past this (an hour at one a second)
// the history is given up on and the strip counts from the program's start.
constexpr std::size_t kMostFramesWhileReading = 3600;

std::int64_t SystemUtcNow() { return QDateTime::currentMSecsSinceEpoch(); }

QString MomentText(std::int64_t utcMs) {
  const TickTexts texts = TickTextsAt(QDateTime::fromMSecsSinceEpoch(utcMs), QLocale());
  return texts.date + QLatin1Char(' ') + texts.time;
}

}  // namespace

InsightFeature::InsightFeature(SettingsStore& store, DeviceSession& session, MeasurePanel& panel,
                               StaleMonitor& stale, MonitoringWindow& window, Recorder* recorder,
                               Options options)
    : options_(std::move(options)),
      store_(store),
      panel_(panel),
      recorder_(recorder),
      counter_(options_.zone) {
  // Tests may supply their own clock; without one the system clock is used.
  if (!options_.utcNow) options_.utcNow = &SystemUtcNow;
  // The limits are read once here and afterwards replaced only when the Alarms page saves.
  alarms_.setConfig(ReadAlarmConfig(store));
  page_ = new AlarmsPage(store);
  window.addPage(page_, QStringLiteral("Alarms"));
  connect(page_, &AlarmsPage::saved, this,
          [this](const AlarmConfig& config) { alarms_.setConfig(config); });

  connect(&session, &DeviceSession::readingsReceived, this, &InsightFeature::onReadings);
  connect(&session, &DeviceSession::linkStateChanged, this, &InsightFeature::onLinkState);
  connect(&stale, &StaleMonitor::staleChanged, this, [this](bool isStale) {
    // AlarmCheck decides whether this change raises anything; a null result raises nothing.
    if (const auto alarm = alarms_.staleChanged(options_.utcNow(), isStale)) raiseAlarm(*alarm);
  });

  stripShown_ = ReadEnergyStrip(store);
  // With the strip off, no history is read and nothing is shown; frames are still checked when
  // alarms are set.
  if (!stripShown_) return;
  strip_ = new EnergyStrip;
  panel.PlaceUnderMeters(strip_, 13);
  // Shows the empty counter at once, before any frame or history.
  strip_->showCounter(counter_);
  // Without a recorder the strip counts only from the program's start.
  if (!recorder) return;

  // Yesterday and today, counted on the recorder's worker.
  const std::int64_t now = options_.utcNow();
  const QDate today = QDateTime::fromMSecsSinceEpoch(now, options_.zone).date();
  // The start of yesterday in the configured zone: at 10:00 on day D the read covers from 00:00 on
  // D-1, at most 34 hours.
  const std::int64_t from = today.addDays(-1).startOfDay(options_.zone).toMSecsSinceEpoch();
  waitingForHistory_ = true;
  // Only kept samples at or after this moment are added to the history's count, so a frame the
  // read covers is not counted twice.
  historyEndMs_ = now;
  connect(recorder, &Recorder::failed, this, [this] {
    // On a recorder failure the history is given up: the live counter stays and later answers are
    // ignored.
    waitingForHistory_ = false;
    sinceHistory_.clear();
  });
  // The callback checks this pointer, so an answer that arrives after the feature is gone does
  // nothing.
  QPointer<InsightFeature> self(this);
  const QTimeZone zone = options_.zone;
  recorder->readFrames(from, now, [self, zone](std::vector<HistoryDatabase::StoredFrame> frames) {
    EnergyCounter counter(zone);
    for (const auto& stored : frames)
      counter.add(SampleOf(Recompute(stored.frame, stored.context)));
    return std::function<void()>([self, counter = std::move(counter)]() mutable {
      if (self) self->takeHistory(std::move(counter));
    });
  });
}

InsightFeature::~InsightFeature() = default;

void InsightFeature::onReadings(const FrameReadings& readings) {
  // An empty configuration means no alarm is set.
  const bool checking = !alarms_.config().empty();
  if (!stripShown_ && !checking) return;
  const InsightSample sample = SampleOf(readings);
  counter_.add(sample);
  if (checking) {
    // The same vector is reused for each frame and cleared before each check.
    raised_.clear();
    alarms_.check(sample.utcMs, counter_.now(), raised_);
    for (const Alarm& alarm : raised_) raiseAlarm(alarm);
  }
  if (!strip_) return;
  if (waitingForHistory_) {
    if (sinceHistory_.size() < kMostFramesWhileReading) {
      sinceHistory_.push_back(sample);
    } else {
      // Once 3600 samples are kept, the next frame stops the wait. takeHistory then drops the
      // answer, and the strip keeps counting from the program's start.
      waitingForHistory_ = false;
      sinceHistory_.clear();
    }
  }
  // Updated on every frame, including while the history is still being read.
  strip_->showCounter(counter_);
}

void InsightFeature::onLinkState(LinkState state, LinkChange change) {
  const bool wasUp = linkUp_;
  linkUp_ = state == LinkState::Connected;
  // Only a loss while the link was up, by the device closing it or by failure, can raise an alarm;
  // other changes raise none.
  if (wasUp && (change == LinkChange::ClosedByDevice || change == LinkChange::Failed)) {
    if (const auto alarm = alarms_.linkLost(options_.utcNow())) raiseAlarm(*alarm);
  }
}

void InsightFeature::takeHistory(EnergyCounter counter) {
  // Set false by a recorder failure or by the frame cap, in which case this answer is dropped.
  if (!waitingForHistory_) return;
  for (const InsightSample& sample : sinceHistory_) {
    // With historyEndMs_ at 1000, kept samples at 990 and 1005 give only 1005 to the history's
    // counter.
    if (sample.utcMs >= historyEndMs_) counter.add(sample);
  }
  counter_ = std::move(counter);
  waitingForHistory_ = false;
  sinceHistory_.clear();
  // strip_ exists here, since the wait is only ever started after the strip is made.
  strip_->showCounter(counter_);
  Q_EMIT historyCounted();
}

void InsightFeature::raiseAlarm(const Alarm& alarm) {
  // Only Low and High alarms name a quantity; every other kind is described with an empty name.
  const QString name = alarm.kind == AlarmKind::Low || alarm.kind == AlarmKind::High
                           ? QuantityName(store_, alarm.quantity)
                           : QString();
  const QString description = AlarmDescription(alarm, name, QLocale());
  const QString text = MomentText(alarm.utcMs) + QStringLiteral("  ") + description;
  if (!banner_) {
    banner_ = new AlarmBanner;
    panel_.PlaceUnderMeters(banner_, 13);
    // Made hidden at the first alarm, leaving its showing to showAlarm.
    banner_->hide();
  }
  banner_->showAlarm(text);
  if (recorder_) {
    // The event keeps the description without the time text, since it already carries the alarm's
    // time.
    recorder_->record(RecordedEvent{alarm.utcMs, RecordedEventKind::Alarm, description});
  }
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!tray_) {
      // Made once, at the first alarm where a tray exists, as a child of this object; it is shown
      // again before each message.
      tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
      tray_->setToolTip(QStringLiteral("Orvex controller"));
    }
    tray_->show();
    tray_->showMessage(QStringLiteral("Orvex controller alarm"), text, QSystemTrayIcon::Warning);
  }
  Q_EMIT alarmRaised(text);
}

}  // namespace orvex
