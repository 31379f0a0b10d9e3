// The main window on the desktop: its designed size, larger and smaller
// windows, a dark palette, and the toolbar's keys.
#include "main_window_fixture.h"

#include "ui/main/io_panel.h"
#include "ui/main/measure_panel.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/theme_colours.h"
#include "ui/widgets/thermometer.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace orvex::test {
namespace {

// Lays the window out at `size` and shows tab `page`.
void ShowAt(TMain& main, QSize size, int page) {
  main.resize(size);
  main.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(page);
  // Lets the resize and the tab switch finish laying out before any geometry is read.
  QCoreApplication::processEvents();
}

// Parts of Qt's own composite widgets lay themselves out: only what the
// program places is checked.
bool PlacedByTheProgram(const QWidget* widget) {
  // Names starting with qt_ mark Qt's internal children; scroll bars are skipped as well.
  if (widget->objectName().startsWith("qt_") || qobject_cast<const QScrollBar*>(widget)) {
    return false;
  }
  // Anything nested in a spin box, combo box, item view or tab bar is laid out by that widget.
  for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
        qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QTabBar*>(up)) {
      return false;
    }
  }
  return true;
}

// Every visible control lies within its parent and has at least the size its
// contents need: nothing is cut off.
void ExpectNothingClipped(TMain& main, const char* where) {
  for (QWidget* widget : main.findChildren<QWidget*>()) {
    // Hidden widgets, separate windows and Qt's own parts are skipped; a window has no parent
    // rectangle to lie within.
    if (!widget->isVisible() || widget->isWindow() || !PlacedByTheProgram(widget)) continue;
    const QString name =
        widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    const QRect within = widget->parentWidget()->rect();
    EXPECT_TRUE(within.contains(widget->geometry()))
        << where << ": " << name.toStdString() << " lies outside its parent";
    const QSize needed = widget->minimumSizeHint();
    // Scroll areas are left out of the size check because their content can scroll.
    if (needed.isValid() && !qobject_cast<QAbstractScrollArea*>(widget)) {
      EXPECT_GE(widget->width(), needed.width()) << where << ": " << name.toStdString();
      EXPECT_GE(widget->height(), needed.height()) << where << ": " << name.toStdString();
    }
  }
}

TEST_F(MainWindowTest, OpensAtItsDesignedSizeWithTheGaugesAsDesigned) {
#ifdef _WIN32
  GTEST_SKIP() << "sizes follow the fonts, and Wine's stand-ins for the Windows fonts are wider "
                  "than them; the layout is checked with the Linux build's fonts";
#endif
  TMain& main = Start();
  EXPECT_EQ(main.size(), QSize(1249, 837));
  EXPECT_EQ(main.minimumSize(), QSize(1024, 700));
  // Resizable by its edges, but the border still offers no maximising.
  EXPECT_GT(main.maximumWidth(), 1249);
  EXPECT_FALSE(main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  MeasurePanel& panel = main.measurePanel();
  // At the designed window size the panel keeps its reference size, so the gauges need no scaling.
  EXPECT_EQ(panel.size(), MeasurePanel::kReferenceSize);
  for (ChannelId channel : kAllChannels) {
    if (AnalogMeter* meter = panel.meter(channel)) {
      // Every meter is 393 x 214 and every thermometer 190 x 416 at this size.
      EXPECT_EQ(meter->size(), QSize(393, 214));
    }
    if (ThermoMeter* thermo = panel.thermometer(channel)) {
      EXPECT_EQ(thermo->size(), QSize(190, 416));
    }
  }
  EXPECT_EQ(panel.measureSettingsButton()->width(), 384);
  // The rows and the column: Volt1, Volt2, Volt3 on top, the thermometers
  // under Volt3, the button under them.
  const auto at = [&](const char* name) { return Find<QWidget>(name)->geometry(); };
  // Volt1 and Volt3 share a top edge, Volt2 lies right of Volt1, and the current meters start a
  // lower row in the same column.
  EXPECT_EQ(at("Volt1").top(), at("Volt3").top());
  EXPECT_LT(at("Volt1").right(), at("Volt2").left());
  EXPECT_EQ(at("Ameter1").left(), at("Volt1").left());
  EXPECT_GT(at("Ameter3").top(), at("Ameter1").bottom());
  EXPECT_EQ(at("Thermo1").left(), at("Volt3").left());
  EXPECT_GT(at("Thermo1").top(), at("Volt3").bottom());
  EXPECT_GT(at("MeasureSettings").top(), at("Thermo2").bottom());
  ExpectNothingClipped(main, "designed size");
}

TEST_F(MainWindowTest, ALargerWindowEnlargesTheGauges) {
  TMain& main = Start();
  ShowAt(main, QSize(1600, 1000), 0);
  MeasurePanel& panel = main.measurePanel();
  const QSize meter = panel.meter(ChannelId::Volt1)->size();
  const QSize thermo = panel.thermometer(ChannelId::Temp1)->size();
  // More than a fifth wider than designed: 393 * 6 / 5 = 471 in integer division, so the width
  // must exceed 471.
  EXPECT_GT(meter.width(), 393 * 6 / 5);
  // The height keeps the designed ratio 214 / 393, about 0.545, within 0.01.
  EXPECT_NEAR(double(meter.height()) / meter.width(), 214.0 / 393, 0.01);
  // Thermometer to meter height stays at 416 / 214, about 1.944, within 0.02.
  EXPECT_NEAR(double(thermo.height()) / meter.height(), 416.0 / 214, 0.02);
  // The read-out's text grows with its gauge.
  EXPECT_GT(panel.readout(ChannelId::Volt1)->font().pixelSize(), 24);
  ExpectNothingClipped(main, "1600 x 1000");
  // And back: exactly as designed again.
  ShowAt(main, QSize(1249, 837), 0);
  EXPECT_EQ(panel.meter(ChannelId::Volt1)->size(), QSize(393, 214));
  // 24 px is the designed read-out font size.
  EXPECT_EQ(panel.readout(ChannelId::Volt1)->font().pixelSize(), 24);
}

TEST_F(MainWindowTest, TheSmallestWindowShowsEveryTabWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "sizes follow the fonts, and Wine's stand-ins for the Windows fonts are wider "
                  "than them; the layout is checked with the Linux build's fonts";
#endif
  TMain& main = Start();
  // A resize below the minimum is held at 1024 x 700.
  main.resize(800, 500);
  EXPECT_EQ(main.size(), QSize(1024, 700));
  // Tabs 0 to 2 are each shown and checked at the minimum size.
  for (int page = 0; page < 3; ++page) {
    ShowAt(main, QSize(1024, 700), page);
    ExpectNothingClipped(main, ("1024 x 700, tab " + std::to_string(page)).c_str());
  }
  // The input/output panels fit without scrolling.
  auto* area = Find<QScrollArea>("DinoutArea");
  // Tab 1 has to be current for its scroll bars to count as visible.
  ShowAt(main, QSize(1024, 700), 1);
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  // The gauges still show whole and in their proportions.
  const QRect panel = main.measurePanel().rect();
  for (const char* name : {"Volt3", "Ameter4", "Thermo2", "MeasureSettings"}) {
    // The named widgets sit at the far right and bottom of the panel, so if they fit, the gauges
    // before them fit too.
    EXPECT_TRUE(panel.contains(Find<QWidget>(name)->geometry())) << name;
  }
}

// The application in Fusion with a dark palette while the guard lives.
class DarkDesktop {
 public:
  // Saves the current style name and palette before replacing them, so the destructor can put both
  // back for later tests.
  DarkDesktop() : style_(QApplication::style()->name()), palette_(QApplication::palette()) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Only the roles set here are dark; every other role keeps the default QPalette colour.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::ToolTipBase, QColor(0x25, 0x25, 0x25));
    dark.setColor(QPalette::ToolTipText, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
  }
  ~DarkDesktop() {
    QApplication::setPalette(palette_);
    QApplication::setStyle(QStyleFactory::create(style_));
  }
  // Not copyable, so the saved style and palette are restored exactly once.
  DarkDesktop(const DarkDesktop&) = delete;
  DarkDesktop& operator=(const DarkDesktop&) = delete;

 private:
  QString style_;
  QPalette palette_;
};

QColor TextColour(QWidget* widget) {
  // Polishing first means any palette the widget's polish step sets is in place before the colour
  // is read.
  widget->ensurePolished();
  return widget->palette().color(widget->foregroundRole());
}
QColor Background(QWidget* widget) { return widget->palette().color(QPalette::Window); }

// Mean lightness of the logo's lettering, right of its picture.
int LetteringLightness(QLabel* logo) {
  const QImage image = logo->pixmap().toImage();
  long sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Only the right three fifths are sampled; for example, in an image 100 px wide, x runs from
    // 40.
    for (int x = image.width() * 2 / 5; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Pixels with alpha below 200 are skipped so that mostly transparent ones do not pull the
      // mean.
      if (c.alpha() < 200) continue;
      sum += c.lightness();
      ++count;
    }
  }
  // The result is -1 when no pixel passes the alpha check.
  return count > 0 ? int(sum / count) : -1;
}

// The same checks run on a light desktop and then on a dark one. The guard created for the second
// pass lives until the test ends.
TEST_F(MainWindowTest, ADarkPaletteKeepsEveryTextReadableAndTheStatesColoured) {
  std::unique_ptr<DarkDesktop> dark;
  for (const bool isDark : {false, true}) {
    SCOPED_TRACE(isDark ? "dark" : "light");
    if (isDark) dark = std::make_unique<DarkDesktop>();
    TMain& main = Start();
    // Tab 1 holds the rename label and the input panels checked below.
    ShowAt(main, TMain::kClientSize, 1);
    QStatusBar* status = main.statusBar();
    auto* rename = Find<QLabel>("Label3");
    if (!isDark) {
      // The designed colours, unchanged.
      EXPECT_EQ(TextColour(status), QColor(0x00, 0x80, 0x00));
      // On a light desktop the designed colours must be exact, green status text and blue rename
      // text.
      EXPECT_EQ(TextColour(rename), QColor(0x00, 0x00, 0xFF));
    }
    for (QWidget* text : {static_cast<QWidget*>(status), static_cast<QWidget*>(rename),
                          static_cast<QWidget*>(Find<QLabel>("Label4")),
                          static_cast<QWidget*>(Find<QLabel>("IpAdrr"))}) {
      // Contrast is checked only on the dark pass, against 4.5, the usual minimum ratio for body
      // text.
      if (!isDark) continue;
      EXPECT_GE(ContrastRatio(TextColour(text), Background(&main)), 4.5)
          << text->objectName().toStdString();
    }
    // Texts on the silver panels are dark, whatever the desktop's palette.
    for (const char* panel : {"Panel2", "Panel5"}) {
      // The silver panels must contrast on both passes, since their own background does not follow
      // the desktop.
      QWidget* silver = Find<QWidget>(panel);
      EXPECT_GE(ContrastRatio(silver->palette().color(QPalette::WindowText), Background(silver)),
                4.5)
          << panel;
    }
    // The states keep their designed red and green.
    IoPanel& io = main.ioPanel();
    // Two clicks toggle input 2 on then off; each time the shape must match the box's current
    // state.
    for (int click = 0; click < 2; ++click) {
      QTest::mouseClick(io.inputBox(2), Qt::LeftButton);
      EXPECT_EQ(io.inputShape(2)->palette().color(QPalette::Window),
                io.inputBox(2)->isChecked() ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00));
    }
    // The logo's lettering stands out from the toolbar.
    const int lettering = LetteringLightness(main.toolbar().image1);
    // On dark the lettering must be light (above 150); on light it must be dark (below 128).
    if (isDark) {
      EXPECT_GT(lettering, 150);
    } else {
      EXPECT_LT(lettering, 128);
    }
  }
}

TEST_F(MainWindowTest, APaletteChangedWhileRunningIsFollowed) {
  TMain& main = Start();
  const QColor light = TextColour(Find<QLabel>("Label3"));
  {
    // The palette changes while the window runs. processEvents delivers the change, and leaving
    // the scope restores the light palette.
    DarkDesktop dark;
    QCoreApplication::processEvents();
    EXPECT_GE(ContrastRatio(TextColour(Find<QLabel>("Label3")), Background(&main)), 4.5);
    EXPECT_GE(ContrastRatio(TextColour(main.statusBar()), Background(&main)), 4.5);
  }
  QCoreApplication::processEvents();
  // Back on the light palette, the label's colour must return exactly.
  EXPECT_EQ(TextColour(Find<QLabel>("Label3")), light);
}

TEST_F(MainWindowTest, ToolbarKeysPressTheirButtonsAndTheTipsNameThem) {
  TMain& main = Start();
  QApplication::setActiveWindow(&main);
  // Shortcuts reach the window only once it is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  struct Key {
    const char* button;
    QKeySequence key;
    const char* tip;
  };
  const Key keys[] = {
      {"Open", QKeySequence("Ctrl+O"), "Open log file (Ctrl+O)"},
      {"Save", QKeySequence("Ctrl+S"), "Save opened file (Ctrl+S)"},
      {"SaveAs", QKeySequence("Ctrl+Shift+S"), "Save log file as (Ctrl+Shift+S)"},
      {"Print", QKeySequence("Ctrl+P"), "Print log file (Ctrl+P)"},
      {"Connect", QKeySequence("Ctrl+K"), "Connect to or disconnect  from device (Ctrl+K)"},
  };
  // From any tab, the focus anywhere but in a text field.
  for (int page : {0, 2}) {
    // Both the first and the last tab are tried, since the keys must work whatever tab is current.
    ShowAt(main, TMain::kClientSize, page);
    // Focus starts outside any text field, on the tab widget.
    main.findChild<QTabWidget*>("PageControl1")->setFocus();
    for (const Key& key : keys) {
      auto* button = Find<QAbstractButton>(key.button);
      QSignalSpy clicks(button, &QAbstractButton::clicked);
      // The key goes to the window, not the button, so the shortcut path is what gets tested.
      QTest::keySequence(&main, key.key);
      EXPECT_EQ(clicks.count(), 1) << key.button << " on tab " << page;
      // A button with a key shows its hint with the key appended in brackets as its tip.
      EXPECT_EQ(button->toolTip(), key.tip);
    }
  }
  // The buttons without a key have their hint as tip; every picture button has one.
  for (QToolButton* button : Find<QWidget>("FuncPanel")->findChildren<QToolButton*>()) {
    // trimmed() because some hints end in a space, such as "About ".
    EXPECT_TRUE(button->toolTip().startsWith(button->statusTip().trimmed()))
        << button->objectName().toStdString();
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
  }
}

// ReadableOn leaves colours unchanged on light backgrounds and lifts weak ones on dark backgrounds
// while keeping their hue.
TEST(ThemeColours, StayOnLightBackgroundsAndReadOnDarkOnes) {
  struct Case {
    QColor colour;
    QColor background;
    bool unchanged;
  };
  const QColor lightGrey(0xEF, 0xEF, 0xEF), darkGrey(0x35, 0x35, 0x35), black(0, 0, 0);
  const Case cases[] = {
      {QColor(0x00, 0x80, 0x00), lightGrey, true},  // designed colours stay, even when weak
      {QColor(0x00, 0x00, 0xFF), Qt::white, true}, {QColor(0x00, 0x80, 0x00), darkGrey, false},
      {QColor(0x00, 0x00, 0xFF), darkGrey, false}, {QColor(0x80, 0x00, 0x00), black, false},
      {QColor(0xEE, 0xEE, 0xEE), darkGrey, true},  // reads already
      {QColor(0x00, 0x00, 0x00), black, false},    // no hue: grey, then white
  };
  for (const Case& c : cases) {
    const QColor shown = ReadableOn(c.colour, c.background);
    SCOPED_TRACE(c.colour.name().toStdString() + " on " + c.background.name().toStdString());
    // The colour must come back unchanged exactly in the cases marked so.
    EXPECT_EQ(shown == c.colour, c.unchanged);
    // A background with lightness below 128 counts as dark; only then must the result reach 4.5.
    if (c.background.lightness() < 128) {
      EXPECT_GE(ContrastRatio(shown, c.background), 4.5);
    }
    // The hue stays where there is one.
    if (!c.unchanged && c.colour.hslSaturation() > 0) {
      // The hue may move by at most 3 degrees; a colour with no saturation has no hue to keep.
      EXPECT_NEAR(shown.hslHue(), c.colour.hslHue(), 3);
    }
  }
  // The two ends of the scale: black on white gives 21, any colour on itself gives 1.
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(ContrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
}

}  // namespace
}  // namespace orvex::test
