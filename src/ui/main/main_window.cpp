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
#include "ui/widgets/window_helpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace orvex {
namespace {

QToolButton* MakePictureButton(QWidget* parent, const QString& name, const QString& hint,
                               const QString& themeIcon, QStyle::StandardPixmap fallback) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(QIcon::fromTheme(themeIcon, parent->style()->standardIcon(fallback)));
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
  measure_ = new MeasurePanel(store_, prompts_, channels_);
  io_ = new IoPanel(store_, prompts_, channels_);
  pages_->addTab(measure_, QStringLiteral("Measure"));
  pages_->addTab(io_, QStringLiteral("Input/Output"));
  logTab_ = new LogTab(log_);
  logTab_->setObjectName(QStringLiteral("TabSheet2"));
  pages_->addTab(logTab_, QStringLiteral("Log file"));
  column->addWidget(pages_, 1);
  setCentralWidget(central);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setStyleSheet(QStringLiteral("QStatusBar, QStatusBar QLabel { color: green; }"));
  status->setSizeGripEnabled(false);
  auto* secondPanel = new QLabel(status);
  secondPanel->setFixedWidth(50);
  status->addPermanentWidget(secondPanel);
  setStatusBar(status);

  setFixedSize(kClientSize);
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
    QStyle::StandardPixmap fallback;
  };
  const Picture pictures[] = {
      {"Open", "Open log file", "document-open", QStyle::SP_DialogOpenButton},
      {"SaveAs", "Save log file as", "document-save-as", QStyle::SP_DriveFDIcon},
      {"Save", "Save opened file", "document-save", QStyle::SP_DialogSaveButton},
      {"Print", "Print log file", "document-print", QStyle::SP_FileDialogDetailedView},
      {"Export", "Export log file to excel", "x-office-spreadsheet",
       QStyle::SP_FileDialogContentsView},
      {"Setup", "Set network via USB", "network-wireless", QStyle::SP_DriveNetIcon},
      {"SpeedButton7", "About ", "help-about", QStyle::SP_MessageBoxInformation},
  };
  QToolButton** buttons[] = {&toolbar_.open,        &toolbar_.saveAs,    &toolbar_.save,
                             &toolbar_.print,       &toolbar_.exportLog, &toolbar_.setup,
                             &toolbar_.speedButton7};
  static_assert(std::size(buttons) == std::size(pictures));
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    const Picture& picture = pictures[i];
    *buttons[i] = MakePictureButton(panel, QLatin1String(picture.name), QLatin1String(picture.hint),
                                    QLatin1String(picture.theme), picture.fallback);
    row->addWidget(*buttons[i]);
  }

  row->addSpacing(12);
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
  ipEdit->setFixedWidth(140);
  SetHint(ipEdit, QStringLiteral("Write here IP address for your local network"));
  ipEdit->setAccessibleName(ipLabel->text());
  ipLabel->setBuddy(ipEdit);
  row->addWidget(ipEdit);

  QPushButton* writeIp = toolbar_.writeIp = new QPushButton(QStringLiteral("Write ip"), panel);
  writeIp->setObjectName(QStringLiteral("WriteIP"));
  SetHint(writeIp, QStringLiteral("Save IP address "));
  writeIp->setAccessibleName(writeIp->text());
  row->addWidget(writeIp);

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
  QLabel* image1 = toolbar_.image1 = new QLabel(panel);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setPixmap(LogoPixmap(QSize(160, 56)));
  image1->setAccessibleName(QStringLiteral("Orvex logo"));
  image1->installEventFilter(this);
  row->addWidget(image1);
  return panel;
}

void TMain::FormCreate() {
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
  session_.wifi().setHost(toolbar_.ipEdit->text());
}

void TMain::RestoreTiming() {
  const QString timing = store_.ReadSetting(RootKey, TimingName);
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
  session_.wifi().SendText(OutputCommand(
      io_->inputBox(1)->isChecked(), io_->inputBox(2)->isChecked(), io_->inputBox(3)->isChecked()));
}

void TMain::MeasureTimerTimer() {
  const TickTexts now = TickTextsAt(QDateTime::currentDateTime(), QLocale());
  MeasurementLog::TickCells cells;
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
  if (change == LinkChange::ClosedByUser) measure_->ShowIdleDisplay();
  toolbar_.ledConnect->setActive(state == LinkState::Connected);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == toolbar_.image1 && event->type() == QEvent::MouseButtonDblClick) {
    RunGuarded(prompts_, [this] { io_->Image1DblClick(); });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TMain::closeEvent(QCloseEvent* event) {
  event->accept();
  Q_EMIT closed();
}

}  // namespace orvex
