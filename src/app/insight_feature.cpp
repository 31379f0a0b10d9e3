#include "app/insight_feature.h"

#include "device/device_session.h"
#include "insight/frame_samples.h"
#include "insight/insight_settings.h"
#include "monitoring/frame_records.h"
#include "recorder/recorder.h"
#include "ui/insight/energy_strip.h"
#include "ui/main/measure_panel.h"

#include <QDateTime>
#include <QPointer>

namespace orvex {

namespace {

// Frames kept while the history is read; past this (an hour at one a second)
// the history is given up on and the strip counts from the program's start.
constexpr std::size_t kMostFramesWhileReading = 3600;

std::int64_t SystemUtcNow() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

InsightFeature::InsightFeature(SettingsStore& store, DeviceSession& session, MeasurePanel& panel,
                               Recorder* recorder, Options options)
    : options_(std::move(options)), counter_(options_.zone) {
  if (!options_.utcNow) options_.utcNow = &SystemUtcNow;
  if (!ReadEnergyStrip(store)) return;

  strip_ = new EnergyStrip;
  panel.PlaceUnderMeters(strip_, 13);
  strip_->showCounter(counter_);
  connect(&session, &DeviceSession::readingsReceived, this, &InsightFeature::onReadings);
  if (!recorder) return;

  // Yesterday and today, counted on the recorder's worker.
  const std::int64_t now = options_.utcNow();
  const QDate today = QDateTime::fromMSecsSinceEpoch(now, options_.zone).date();
  const std::int64_t from = today.addDays(-1).startOfDay(options_.zone).toMSecsSinceEpoch();
  waitingForHistory_ = true;
  historyEndMs_ = now;
  connect(recorder, &Recorder::failed, this, [this] {
    waitingForHistory_ = false;
    sinceHistory_.clear();
  });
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
  const InsightSample sample = SampleOf(readings);
  counter_.add(sample);
  if (waitingForHistory_) {
    if (sinceHistory_.size() < kMostFramesWhileReading) {
      sinceHistory_.push_back(sample);
    } else {
      waitingForHistory_ = false;
      sinceHistory_.clear();
    }
  }
  strip_->showCounter(counter_);
}

void InsightFeature::takeHistory(EnergyCounter counter) {
  if (!waitingForHistory_) return;
  for (const InsightSample& sample : sinceHistory_) {
    if (sample.utcMs >= historyEndMs_) counter.add(sample);
  }
  counter_ = std::move(counter);
  waitingForHistory_ = false;
  sinceHistory_.clear();
  strip_->showCounter(counter_);
  Q_EMIT historyCounted();
}

}  // namespace orvex
