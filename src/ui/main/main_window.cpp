/*
 * Builds the main window: a fixed toolbar row, a tab widget with the measure page, the
 * input/output panel in a scroll area and the log page, and a status bar. It keeps references to
 * the store, prompts, session, channel settings and log, and passes them to the panels it creates.
 * FormCreate runs after construction to load stored settings into the controls, except on a first
 * run, and always sets the log timer's interval. SendCmdTimerTimer sends the three input states to
 * the device, MeasureTimerTimer appends one row of read-outs to the log, and ShowLinkState mirrors
 * the link state onto the Connect button and the LED.
 */
#include "ui/main/main_window.h"

#include "core/guard.h"
#include "device/output_command.h"
#include "log/measurement_log.h"
#include "log/tick_texts.h"
#include "logo.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "ui/log/log_tab.h"
#include "ui/main/io_panel.h"
#include "ui/main/measure_panel.h"
#include "ui/main/timing_spin_edit.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/led.h"
#include "ui/widgets/theme_colours.h"
#include "ui/widgets/window_helpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace orvex {
namespace {

// The desktop's icon for `themeIcon`; where the desktop has none, our own
// picture `resource` or else the style's `fallback`.
QIcon ToolbarIcon(const QString& themeIcon, const QString& resource,
                  QStyle::StandardPixmap fallback, const QStyle& style) {
  // A desktop theme icon wins over both our picture and the style's.
  if (QIcon::hasThemeIcon(themeIcon)) return QIcon::fromTheme(themeIcon);
  // Our pictures are SVG: without an SVG icon engine (a build without Qt SVG)
  // they draw nothing, and the style's picture stands in.
  if (!resource.isEmpty()) {
    const QIcon own(resource);
    // Checked at 32 x 32, the size MakePictureButton shows icons at.
    if (!own.pixmap(QSize(32, 32)).isNull()) return own;
  }
  return style.standardIcon(fallback);
}

// A 32-pixel icon in a fixed 48 x 48 button; the accessible name is the trimmed hint, so "About "
// becomes "About".
QToolButton* MakePictureButton(QWidget* parent, const QString& name, const QString& hint,
                               const QIcon& icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setIconSize(QSize(32, 32));
  button->setFixedSize(48, 48);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  SetHint(button, hint);
  button->setAccessibleName(hint.trimmed());
  return button;
}

}  // namespace

TMain::TMain(SettingsStore& store, Prompts& prompts, DeviceSession& session,
             ChannelSettings& channels, MeasurementLog& log, QWidget* parent)
    : QMainWindow(parent),
      store_(store),
      prompts_(prompts),
      session_(session),
      channels_(channels),
      log_(log) {
  setObjectName(QStringLiteral("Main"));
  setWindowTitle(kCaption);
  // The flags give no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(13);
  setFont(tahoma);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildToolbar());

  pages_ = new QTabWidget(central);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->setCornerWidget(BuildToolbarAdditions(), Qt::TopRightCorner);
  // The pages are made without a parent; addTab and setWidget hand them to the tab widget and the
  // scroll area.
  measure_ = new MeasurePanel(store_, prompts_, channels_);
  io_ = new IoPanel(store_, prompts_, channels_);
  pages_->addTab(measure_, QStringLiteral("Measure"));
  // The input/output panels keep their designed widths; a window too small for
  // them scrolls rather than squeezing them.
  auto* ioArea = new QScrollArea;
  ioArea->setObjectName(QStringLiteral("DinoutArea"));
  ioArea->setWidget(io_);
  // Resizable lets the panel grow with the area; it cannot shrink below its minimum size, so a
  // smaller area scrolls.
  ioArea->setWidgetResizable(true);
  ioArea->setFrameShape(QFrame::NoFrame);
  pages_->addTab(ioArea, QStringLiteral("Input/Output"));
  logTab_ = new LogTab(log_);
  logTab_->setObjectName(QStringLiteral("TabSheet2"));
  pages_->addTab(logTab_, QStringLiteral("Log file"));
  column->addWidget(pages_, 1);
  setCentralWidget(central);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(false);
  auto* secondPanel = new QLabel(status);
  secondPanel->setFixedWidth(50);
  status->addPermanentWidget(secondPanel);
  setStatusBar(status);
  // Runs after setStatusBar, since FollowPalette styles statusBar().
  FollowPalette();

  // Needs the toolbar buttons, so it runs after BuildToolbar has filled toolbar_.
  AddShortcuts();
  // Opens at its designed size; the user may make it larger, which enlarges
  // the gauges, or smaller down to kMinimumSize.
  setMinimumSize(kMinimumSize);
  resize(kClientSize);
}

void TMain::FollowPalette() {
  // Green hints, lightened where the palette is dark.
  const QColor hintColour = ReadableOnWindow(QColor(0x00, 0x80, 0x00), *this);
  statusBar()->setStyleSheet(
      QStringLiteral("QStatusBar, QStatusBar QLabel { color: %1; }").arg(hintColour.name()));
}

void TMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) FollowPalette();
}

void TMain::AddShortcuts() {
  // Each key presses its button, and the button's tool tip names the key;
  // the hint in the status bar stays as it is.
  const std::pair<QAbstractButton*, QKeySequence> keys[] = {
      {toolbar_.open, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {toolbar_.save, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {toolbar_.saveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {toolbar_.print, QKeySequence(Qt::CTRL | Qt::Key_P)},
      {toolbar_.connect, QKeySequence(Qt::CTRL | Qt::Key_K)},
  };
  for (const auto& [button, key] : keys) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    // For Open this gives a tool tip like "Open log file (Ctrl+O)", with the key written as the
    // platform shows it.
    button->setToolTip(QStringLiteral("%1 (%2)").arg(button->statusTip().trimmed(),
                                                     key.toString(QKeySequence::NativeText)));
  }
}

TMain::~TMain() = default;

QWidget* TMain::BuildToolbar() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("FuncPanel"));
  panel->setFixedHeight(65);
  panel->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(4);

  struct Picture {
    const char* name;
    const char* hint;
    const char* theme;
    const char* resource;  // our own picture where the desktop has none
    QStyle::StandardPixmap fallback;
  };
  // Each entry pairs with the button pointer at the same index below; the static_assert checks
  // only that the counts match.
  const Picture pictures[] = {
      {"Open", "Open log file", "document-open", "", QStyle::SP_DialogOpenButton},
      {"SaveAs", "Save log file as", "document-save-as", ":/orvex/save-as.svg",
       QStyle::SP_DriveFDIcon},
      {"Save", "Save opened file", "document-save", "", QStyle::SP_DialogSaveButton},
      {"Print", "Print log file", "document-print", ":/orvex/print.svg",
       QStyle::SP_FileDialogDetailedView},
      {"Export", "Export log file to excel", "x-office-spreadsheet", ":/orvex/export.svg",
       QStyle::SP_FileDialogContentsView},
      {"Setup", "Set network via USB", "network-wireless", "", QStyle::SP_DriveNetIcon},
      {"SpeedButton7", "About ", "help-about", "", QStyle::SP_MessageBoxInformation},
  };
  QToolButton** buttons[] = {&toolbar_.open,        &toolbar_.saveAs,    &toolbar_.save,
                             &toolbar_.print,       &toolbar_.exportLog, &toolbar_.setup,
                             &toolbar_.speedButton7};
  static_assert(std::size(buttons) == std::size(pictures));
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    const Picture& picture = pictures[i];
    *buttons[i] =
        MakePictureButton(panel, QLatin1String(picture.name), QLatin1String(picture.hint),
                          ToolbarIcon(QLatin1String(picture.theme), QLatin1String(picture.resource),
                                      picture.fallback, *panel->style()));
    row->addWidget(*buttons[i]);
  }

  row->addSpacing(12);
  // The spin edit emits textChanged only for user steps, so RestoreTiming calls TimingChange
  // itself after setText.
  TimingSpinEdit* timing = toolbar_.timing = new TimingSpinEdit(panel);
  timing->setObjectName(QStringLiteral("Timing"));
  timing->setFixedWidth(64);
  SetHint(timing, QStringLiteral("Log file writing intervals in seconds 2-60 secs"));
  timing->setAccessibleName(timing->toolTip());
  ConnectGuarded(timing, &TimingSpinEdit::textChanged, this, prompts_, &TMain::TimingChange);
  row->addWidget(timing);

  row->addSpacing(12);
  auto* ipLabel = new QLabel(QStringLiteral("IP ADRESS"), panel);
  ipLabel->setObjectName(QStringLiteral("IpAdrr"));
  row->addWidget(ipLabel);
  QLineEdit* ipEdit = toolbar_.ipEdit = new QLineEdit(QStringLiteral("0.0.0.0"), panel);
  ipEdit->setObjectName(QStringLiteral("IpEdit"));
  ipEdit->setMinimumWidth(110);
  ipEdit->setMaximumWidth(140);
  SetHint(ipEdit, QStringLiteral("Write here IP address for your local network"));
  ipEdit->setAccessibleName(ipLabel->text());
  ipLabel->setBuddy(ipEdit);
  row->addWidget(ipEdit);

  QPushButton* writeIp = toolbar_.writeIp = new QPushButton(QStringLiteral("Write ip"), panel);
  writeIp->setObjectName(QStringLiteral("WriteIP"));
  SetHint(writeIp, QStringLiteral("Save IP address "));
  writeIp->setAccessibleName(writeIp->text());
  row->addWidget(writeIp);

  // The caption starts from the session's current state; ShowLinkState updates it afterwards.
  QPushButton* connectButton = toolbar_.connect =
      new QPushButton(LinkStateCaption(session_.state()), panel);
  connectButton->setObjectName(QStringLiteral("Connect"));
  connectButton->setMinimumWidth(130);
  SetHint(connectButton, QStringLiteral("Connect to or disconnect  from device"));
  connectButton->setAccessibleName(QStringLiteral("Connect"));
  row->addWidget(connectButton);

  Led* led = toolbar_.ledConnect = new Led(panel);
  led->setObjectName(QStringLiteral("LedConnect"));
  led->setFixedSize(28, 28);
  SetHint(led, QStringLiteral("Network status led, red if disconnected or green if connected"));
  led->setAccessibleName(led->toolTip());
  row->addWidget(led);

  row->addStretch(1);
  // The logo gives way first when the window is narrow.
  QLabel* image1 = toolbar_.image1 = new LogoLabel(QSize(160, 56), QSize(96, 34), panel);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setAccessibleName(QStringLiteral("Orvex logo"));
  // The filter turns a double-click on the logo into IoPanel's Image1DblClick.
  image1->installEventFilter(this);
  row->addWidget(image1);

  return panel;
}

// What the program adds beside its specified controls sits under the right end
// of the toolbar, in the corner of the tab bar: the data age, right under the
// LED, then the Monitoring button and whatever else is added. The specified
// row keeps its controls and its size down to the smallest window.
QWidget* TMain::BuildToolbarAdditions() {
  auto* corner = new QWidget;
  corner->setObjectName(QStringLiteral("ToolbarAdditions"));
  auto* row = new QHBoxLayout(corner);
  row->setContentsMargins(4, 0, 4, 2);
  row->setSpacing(6);

  QLabel* dataAge = toolbar_.dataAge = new QLabel(corner);
  dataAge->setObjectName(QStringLiteral("DataAge"));
  SetHint(dataAge, QStringLiteral("How long no data has come from the device"));
  row->addWidget(dataAge);

  // A nested layout between the data age and Monitoring; AddToolbarItem puts extra widgets here,
  // in the order they are added.
  toolbarItems_ = new QHBoxLayout;
  toolbarItems_->setSpacing(4);
  row->addLayout(toolbarItems_);

  QToolButton* monitoring = toolbar_.monitoring = new QToolButton(corner);
  monitoring->setObjectName(QStringLiteral("MonitoringButton"));
  monitoring->setText(QStringLiteral("Monitoring"));
  monitoring->setAutoRaise(true);
  monitoring->setFocusPolicy(Qt::StrongFocus);
  SetHint(monitoring, QStringLiteral("Monitoring: stale data, reconnection, history"));
  monitoring->setAccessibleName(monitoring->toolTip());
  row->addWidget(monitoring);
  return corner;
}

void TMain::AddToolbarItem(QWidget* item) {
  // The item is reparented to the corner widget that holds the layout.
  item->setParent(toolbarItems_->parentWidget());
  toolbarItems_->addWidget(item);
}

void TMain::FormCreate() {
  // When RunFirstRunStep returns true nothing is loaded; in both cases ApplyLogInterval sets the
  // timer from the spin edit's text.
  if (store_.RunFirstRunStep()) {
    // A first start loads nothing: the controls keep their initial contents.
  } else {
    measure_->RestoreEnableFlags();
    RestoreAddress();
    RestoreTiming();
    io_->RestoreInputStates();
    io_->RestoreOffsets();
    io_->RestoreNames();
    measure_->RestoreInstrumentNames();
    pages_->setCurrentIndex(0);
  }
  ApplyLogInterval();
}

void TMain::RestoreAddress() {
  toolbar_.ipEdit->setText(store_.ReadSetting(RootKey, InterfaceIpName));
  // The host is taken from the field after setText, so the Wi-Fi link uses exactly what is shown.
  session_.wifi().setHost(toolbar_.ipEdit->text());
}

void TMain::RestoreTiming() {
  const QString timing = store_.ReadSetting(RootKey, TimingName);
  // Only a stored text that differs from the shown one is applied and written back; an equal one
  // changes nothing here.
  if (timing != toolbar_.timing->text()) {
    toolbar_.timing->setText(timing);
    TimingChange();
  }
}

void TMain::TimingChange() {
  store_.WriteSetting(RootKey, TimingName, toolbar_.timing->text());
  ApplyLogInterval();
}

void TMain::ApplyLogInterval() {
  // A hand-edited "Timing" below 1 would make the log timer fire without pause,
  // and a huge one would overflow the milliseconds: both are held in range.
  const qint64 seconds = IntegerFromText(toolbar_.timing->text());
  const qint64 milliseconds =
      std::clamp<qint64>(seconds * 1000, 1000, std::numeric_limits<int>::max());
  // Setting a new interval restarts the wait of a running timer.
  session_.MeasureTimer().setInterval(static_cast<int>(milliseconds));
}

void TMain::SendCmdTimerTimer() {
  // The command carries the checked state of inputs 1, 2 and 3, read at send time.
  session_.wifi().SendText(OutputCommand(
      io_->inputBox(1)->isChecked(), io_->inputBox(2)->isChecked(), io_->inputBox(3)->isChecked()));
}

void TMain::MeasureTimerTimer() {
  const TickTexts now = TickTextsAt(QDateTime::currentDateTime(), QLocale());
  MeasurementLog::TickCells cells;
  // Cells 0 and 1 hold the date and time; each channel takes cell 2 plus its index, holding
  // "Disabled" when the channel is off.
  cells[0] = now.date;
  cells[1] = now.time;
  // A read-out is logged as it stands, typed text included.
  for (ChannelId channel : kAllChannels) {
    cells[2 + IndexOf(channel)] = channels_.enabled(channel) ? measure_->readout(channel)->text()
                                                             : QStringLiteral("Disabled");
  }
  log_.LogTick(cells);
}

void TMain::ShowLinkState(LinkState state, LinkChange change) {
  toolbar_.connect->setText(LinkStateCaption(state));
  // The LED lights only in the Connected state; the measure page returns to its idle display only
  // when the user closed the link.
  if (change == LinkChange::ClosedByUser) measure_->ShowIdleDisplay();
  toolbar_.ledConnect->setActive(state == LinkState::Connected);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  // Double-clicks on the logo are consumed here and run through the error guard; other events go
  // to the base class.
  if (watched == toolbar_.image1 && event->type() == QEvent::MouseButtonDblClick) {
    RunGuarded(prompts_, [this] { io_->Image1DblClick(); });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Centres only on the first show; later shows keep wherever the window was.
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TMain::closeEvent(QCloseEvent* event) {
  // The close is always accepted, and closed tells the owner.
  event->accept();
  Q_EMIT closed();
}

}  // namespace orvex
