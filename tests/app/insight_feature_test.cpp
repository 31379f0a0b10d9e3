#include "application_fixture.h"

#include "app/insight_feature.h"
#include "device/measurement_frame.h"
#include "insight/insight_settings.h"
#include "recorder/history_database.h"
#include "ui/insight/energy_strip.h"
#include "ui/main/measure_panel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>

#include <string>

namespace orvex::test {
namespace {

class InsightFeatureTest : public ApplicationTest {
 protected:
  // A finished run in the history: a frame a second with the array's voltage
  // and current enabled, voltages on every second frame as the device sends.
  void RecordEarlierRun(std::int64_t firstUtcMs, int frames, std::uint16_t voltRaw,
                        std::uint16_t ampRaw) {
    auto opened = HistoryDatabase::Open(historyPath_);
    HistoryDatabase& db = *opened.db;
    const std::int64_t run = db.beginRun(firstUtcMs - 1000, QStringLiteral("test"));
    std::vector<RecorderItem> items;
    items.emplace_back(FrameContext{QStringLiteral("0"), QStringLiteral("0"),
                                    QStringLiteral("de_DE"), QStringLiteral(","),
                                    QStringLiteral("-"), QStringLiteral("+")});
    for (int i = 0; i < frames; ++i) {
      RecordedFrame frame;
      frame.receivedUtcMs = firstUtcMs + i * 1000;
      frame.bytes[0] = static_cast<std::uint8_t>(voltRaw >> 8);
      frame.bytes[1] = static_cast<std::uint8_t>(voltRaw & 0xFF);
      frame.bytes[6] = static_cast<std::uint8_t>(ampRaw >> 8);
      frame.bytes[7] = static_cast<std::uint8_t>(ampRaw & 0xFF);
      frame.flags = (1u << IndexOf(ChannelId::Volt1)) | (1u << IndexOf(ChannelId::Ampere1));
      if (i % 2 == 1) frame.flags |= RecordedFrame::kParityBit;
      items.emplace_back(frame);
    }
    db.write(items);
    db.endRunCleanly(run, firstUtcMs + frames * 1000);
  }
};

TEST_F(InsightFeatureTest, WithTheStripUnsetNothingIsAddedOrWritten) {
  Application& app = Start();
  EXPECT_EQ(app.insight().strip(), nullptr);
  EXPECT_EQ(app.mainWindow()->findChild<EnergyStrip*>(), nullptr);
  EXPECT_TRUE(Stored(InsightKey, EnergyStripName).isEmpty());
  EXPECT_TRUE(Stored(AlarmsKey, QStringLiteral("Volt 1 high")).isEmpty());
}

TEST_F(InsightFeatureTest, TheEnergyOfEarlierFramesIsCountedAgainAtStart) {
  historyPath_ = dir_.filePath(QStringLiteral("history.sqlite3"));
  // Two minutes ago: today or, just after midnight, yesterday; the total has it either way.
  const std::int64_t first = QDateTime::currentMSecsSinceEpoch() - 120'000;
  RecordEarlierRun(first, 61, 2048, 1241);
  Store(InsightKey, EnergyStripName, QStringLiteral("true"));

  Application& app = Start();
  ASSERT_NE(app.insight().strip(), nullptr);
  EXPECT_TRUE(app.insight().strip()->isVisible());
  // The history may have come while the window was shown.
  QSignalSpy counted(&app.insight(), &InsightFeature::historyCounted);
  if (app.insight().waitingForHistory()) {
    ASSERT_TRUE(counted.wait(10000));
  }

  // 45 V from the second frame on, paired with every current after it: 59 s.
  const double amps = ComputeReading(ChannelId::Ampere1, 1241, 0, QLatin1Char(',')).value;
  const double expectedWh = 45.0 * amps * 59 / 3600;
  const EnergyCounter& counter = app.insight().counter();
  EXPECT_NEAR(counter.total().arrayWh, expectedWh, 1e-9);
  EXPECT_NEAR(counter.today().arrayWh + counter.yesterday().arrayWh, expectedWh, 1e-9);
  EXPECT_EQ(counter.total().loadWh, 0);
  EXPECT_FALSE(app.insight().waitingForHistory());
  EXPECT_TRUE(app.insight().strip()->toolTip().contains(EnergyText(expectedWh)));
}

// The strip covers none of the Measure tab's controls and shows whole, at the
// designed window size and at the smallest.
TEST_F(InsightFeatureTest, TheStripLiesUnderTheMetersAtEverySize) {
  Store(InsightKey, EnergyStripName, QStringLiteral("true"));
  Application& app = Start();
  TMain& main = *app.mainWindow();
  MeasurePanel& panel = main.measurePanel();
  EnergyStrip* strip = app.insight().strip();
  ASSERT_NE(strip, nullptr);
  for (const QSize size : {QSize(1249, 837), QSize(1024, 700)}) {
    main.resize(size);
    QCoreApplication::processEvents();
    const std::string where = std::to_string(size.width()) + " x " + std::to_string(size.height());
    EXPECT_EQ(strip->parentWidget(), &panel) << where;
    EXPECT_TRUE(panel.rect().contains(strip->geometry())) << where;
    EXPECT_GE(strip->height(), strip->sizeHint().height()) << where;
    for (QWidget* control : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control == strip || !control->isVisible()) continue;
      EXPECT_FALSE(control->geometry().intersects(strip->geometry()))
          << where << ": " << control->objectName().toStdString();
    }
  }
}

TEST_F(InsightFeatureTest, WithoutAHistoryTheStripCountsFromTheStart) {
  Store(InsightKey, EnergyStripName, QStringLiteral("true"));
  Application& app = Start();
  ASSERT_NE(app.insight().strip(), nullptr);
  EXPECT_FALSE(app.insight().waitingForHistory());
  EXPECT_TRUE(app.insight().strip()->text().startsWith(QStringLiteral("Power: array –")));
}

}  // namespace
}  // namespace orvex::test
