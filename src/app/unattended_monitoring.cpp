/*
 * Watches the device link and records what happens to a history database while nobody is at the
 * screen. The constructor reads the monitoring settings and builds a stale-data watch, a reconnect
 * schedule and the monitoring window. It then wires the device session, the measurement log and
 * the log actions to handlers that turn link changes, frames, log ticks and log file events into
 * recorder items. A Recorder is made and started only when a history path is given and the
 * recorder setting is on. Its start report may offer to restore an unclean run, which restore
 * replays into the log with replaying_ set so that the replayed changes are not recorded a second
 * time.
 */
#include "app/unattended_monitoring.h"

#include "core/guard.h"
#include "log/log_file.h"
#include "log/tick_texts.h"
#include "monitoring/frame_records.h"
#include "monitoring/reconnect_schedule.h"
#include "monitoring/reconnector.h"
#include "monitoring/stale_monitor.h"
#include "ui/log/log_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/measure_panel.h"
#include "ui/monitoring/monitoring_window.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace orvex {

namespace {

// Formats a UTC millisecond moment as the user's local date, a space, then the time, in the user's
// locale.
QString MomentText(std::int64_t utcMs) {
  const TickTexts texts = TickTextsAt(QDateTime::fromMSecsSinceEpoch(utcMs), QLocale());
  return texts.date + QLatin1Char(' ') + texts.time;
}

// The row count and the first and last tick moments come from the unclean run in the recorder's
// start report.
QString RestoreQuestion(const UncleanRun& run) {
  return QStringLiteral(
             "The log of the last run was not saved: %1 rows from %2 to %3. Restore "
             "them into the log?")
      .arg(run.rows)
      .arg(MomentText(run.firstTickUtcMs), MomentText(run.lastTickUtcMs));
}

// The short form of a recorder failure for DataAge.
QString RecorderProblemText(const QString& failure) {
  // The short form is chosen by matching a phrase in the failure text; any other failure gets the
  // generic line, and the full text stays in the Monitoring window.
  if (failure.contains(QStringLiteral("locked by another instance"))) {
    return QStringLiteral("History not recorded: locked by another instance of the client");
  }
  return QStringLiteral("History not recorded: see the Monitoring window");
}

}  // namespace

// stale_ takes its limit in milliseconds as staleAfterSeconds times options.secondMs, e.g. 30 s
// with a secondMs of 1000 gives 30000.
UnattendedMonitoring::UnattendedMonitoring(const Options& options, SettingsStore& store,
                                           Prompts& prompts, DeviceSession& session,
                                           MeasurementLog& log, LogActions& logActions, TMain& main)
    : options_(options),
      store_(store),
      prompts_(prompts),
      session_(session),
      log_(log),
      logActions_(logActions),
      main_(main),
      settings_(ReadMonitoringSettings(store)),
      stale_(std::make_unique<StaleMonitor>(settings_.staleAfterSeconds * options.secondMs,
                                            options.secondMs)),
      reconnector_(std::make_unique<Reconnector>(options.secondMs)),
      window_(std::make_unique<MonitoringWindow>(store)) {
  // The settings reach the stale watch, the reconnector and the session before any signal is
  // connected, so the first link event already sees them.
  apply(settings_);

  connect(&session_, &DeviceSession::linkStateChanged, this, &UnattendedMonitoring::onLinkState);
  connect(&session_, &DeviceSession::readingsReceived, this, &UnattendedMonitoring::onReadings);
  connect(stale_.get(), &StaleMonitor::staleChanged, this, &UnattendedMonitoring::onStaleChanged);
  // The stale and reconnect texts are kept in members so that showDataAge can pick the one that
  // takes precedence whenever either changes.
  connect(stale_.get(), &StaleMonitor::textChanged, this, [this](const QString& text) {
    staleText_ = text;
    showDataAge();
  });
  connect(reconnector_.get(), &Reconnector::textChanged, this, [this](const QString& text) {
    reconnectText_ = text;
    showDataAge();
  });
  // Attempts that come due go straight to the session's automatic connect, without passing through
  // this class.
  connect(reconnector_.get(), &Reconnector::attemptDue, &session_,
          &DeviceSession::ConnectAutomatically);

  connect(&log_, &MeasurementLog::tickLogged, this, &UnattendedMonitoring::onTick);
  // A clear made by restore's Clear step is not recorded, since the history being replayed already
  // contains it.
  connect(&log_, &MeasurementLog::logCleared, this, [this] {
    if (!replaying_) recordEvent(RecordedEventKind::LogCleared);
  });
  // Both a finished and an abandoned load release the ticks held while loading; only a finished
  // load is recorded as an opened log.
  connect(&log_, &MeasurementLog::loadFinished, this, [this] { onLoadEnded(true); });
  connect(&log_, &MeasurementLog::loadAbandoned, this, [this] { onLoadEnded(false); });
  connect(&logActions_, &LogActions::logSaved, this,
          [this](const QString& fileName) { recordEvent(RecordedEventKind::LogSaved, fileName); });

  connect(window_.get(), &MonitoringWindow::settingsSaved, this, &UnattendedMonitoring::apply);
  ConnectGuarded(main_.toolbar().monitoring, &QToolButton::clicked, window_.get(), prompts_,
                 [window = window_.get()] { window->showWindow(); });

  // The window gets the database path even when the recorder stays off; in that case recorder_
  // stays null, and record and closeCleanly check for this.
  if (!options_.historyPath.isEmpty()) window_->setDatabasePath(options_.historyPath);
  if (options_.historyPath.isEmpty() || !settings_.recorder) {
    window_->setRecorderState(QStringLiteral("The recorder is off."));
    return;
  }
  RecorderOptions recorderOptions;
  recorderOptions.databasePath = options_.historyPath;
  recorderOptions.program = options_.program;
  recorderOptions.commitIntervalMs = options_.commitIntervalMs;
  // keepDays is taken once here; apply does not pass a later value to a running recorder.
  recorderOptions.keepDays = settings_.keepDays;
  recorder_ = std::make_unique<Recorder>(recorderOptions);
  connect(recorder_.get(), &Recorder::started, this, &UnattendedMonitoring::onRecorderStarted);
  connect(recorder_.get(), &Recorder::failed, this, &UnattendedMonitoring::onRecorderFailed);
  connect(recorder_.get(), &Recorder::replayReady, this,
          [this](std::shared_ptr<const LogReplay> replay) { restore(*replay); });
  // The recorder's signals are connected before start, so a report or failure emitted during start
  // reaches these handlers.
  recorder_->start();
}

UnattendedMonitoring::~UnattendedMonitoring() = default;

void UnattendedMonitoring::closeCleanly() {
  if (recorder_) recorder_->closeCleanly();
}

// Also the slot for the window's settingsSaved. Only the stale limit and the reconnect switch
// follow a new setting; nothing here creates or stops the recorder.
void UnattendedMonitoring::apply(const MonitoringSettings& settings) {
  settings_ = settings;
  stale_->setStaleAfter(settings.staleAfterSeconds * options_.secondMs);
  reconnector_->setEnabled(settings.autoReconnect);
  session_.setQuietLinkLoss(settings.autoReconnect);
}

// wasUp separates a lost link from a failed attempt: a failure while connected records LinkDown
// and goes to linkLost, while a failure with the link already down, such as a reconnect attempt
// that fails, only reaches attemptFailed and records nothing.
void UnattendedMonitoring::onLinkState(LinkState state, LinkChange change) {
  const bool wasUp = linkUp_;
  linkUp_ = state == LinkState::Connected;
  switch (change) {
    case LinkChange::AttemptStarted:
      // A press of Connect ends the automatic attempts; their own starts do not.
      if (!session_.automaticAttempt()) reconnector_->stop();
      break;
    case LinkChange::Established:
      stale_->linkUp();
      reconnector_->connected();
      recordEvent(RecordedEventKind::LinkUp);
      break;
    case LinkChange::ClosedByUser:
      stale_->linkDown();
      reconnector_->stop();
      recordEvent(RecordedEventKind::LinkDown, QStringLiteral("closed by the user"));
      break;
    case LinkChange::ClosedByDevice:
    case LinkChange::Failed: {
      const QString reason = LinkLossReason(session_.lastErrorCode());
      stale_->linkDown();
      if (wasUp) {
        recordEvent(RecordedEventKind::LinkDown, reason);
        reconnector_->linkLost(reason);
      } else {
        reconnector_->attemptFailed(reason);
      }
      break;
    }
  }
}

// lastFrameAt_ and the stale watch are fed on every frame, even without a working recorder,
// because data age and staleness do not depend on it.
void UnattendedMonitoring::onReadings(const FrameReadings& readings) {
  lastFrameAt_ = readings.receivedAt;
  stale_->frameReceived();
  if (!recorder_ || recorder_->hasFailed()) return;
  FrameContext context = ContextOf(readings, QLocale());
  // The context is recorded only when it differs from the last one sent, so a run of frames with
  // an unchanged context stores it once, ahead of their records.
  if (context != lastContext_) {
    lastContext_ = context;
    recorder_->record(std::move(context));
  }
  recorder_->record(RecordOf(readings));
}

// The end event names its cause from linkUp_ at that moment: data came back, or the link was lost.
void UnattendedMonitoring::onStaleChanged(bool stale) {
  main_.measurePanel().ShowStale(stale);
  if (stale) {
    recordEvent(RecordedEventKind::StaleStart,
                QStringLiteral("no data for %1 s").arg(settings_.staleAfterSeconds));
  } else {
    recordEvent(RecordedEventKind::StaleEnd,
                linkUp_ ? QStringLiteral("data came") : QStringLiteral("link lost"));
  }
}

// Each row is stamped with wall-clock time and the log's row count. The data age is the
// steady-clock time since the last frame and stays unset until a frame has come.
void UnattendedMonitoring::onTick(const MeasurementLog::TickCells& cells) {
  if (!recorder_ || replaying_) return;
  RecordedLogRow row;
  row.tickUtcMs = QDateTime::currentMSecsSinceEpoch();
  row.rowIndex = log_.loggedRows();
  if (lastFrameAt_) {
    row.dataAgeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - *lastFrameAt_)
                        .count();
  }
  // row.cells must hold at least as many cells as the tick carries.
  std::copy(cells.begin(), cells.end(), row.cells.begin());
  // While a log file loads, rows are held back; onLoadEnded records them after the LogOpened
  // event.
  if (log_.loading()) {
    heldTicks_.push_back(std::move(row));
  } else {
    record(std::move(row));
  }
}

void UnattendedMonitoring::onLoadEnded(bool finished) {
  if (finished && !replaying_) {
    recordEvent(RecordedEventKind::LogOpened, logActions_.openedFileName());
  }
  for (RecordedLogRow& row : heldTicks_) record(std::move(row));
  heldTicks_.clear();
}

// Every recorder item passes through here; with no recorder, the items are dropped.
void UnattendedMonitoring::record(RecorderItem item) {
  if (recorder_) recorder_->record(std::move(item));
}

void UnattendedMonitoring::recordEvent(RecordedEventKind kind, const QString& detail) {
  record(RecordedEvent{QDateTime::currentMSecsSinceEpoch(), kind, detail});
}

void UnattendedMonitoring::onRecorderStarted(const RecorderStart& start) {
  recorderStart_ = start;
  Q_EMIT recorderStarted(start);
  // A failure in the start report is handled like any later recorder failure, and nothing else of
  // the report is acted on.
  if (!start.failure.isEmpty()) {
    onRecorderFailed(start.failure);
    return;
  }
  window_->setRecorderState(QStringLiteral("Recording."));
  if (!start.setAsideAs.isEmpty()) {
    prompts_.message(QStringLiteral("The history database could not be read (%1). It was set "
                                    "aside as %2 and a new one was started.")
                         .arg(start.setAsideReason, start.setAsideAs));
  }
  if (!start.unclean) return;
  // On a yes, the replay is requested first. The answer then reaches resolveUnclean either way.
  const bool restore = prompts_.question(RestoreQuestion(*start.unclean));
  if (restore) {
    recorder_->requestReplay(start.unclean->runId);
  }
  recorder_->resolveUnclean(start.unclean->runId, restore);
}

// The full text goes to the window and to a message; the toolbar gets the short form, which shows
// only when there is no reconnect or stale text.
void UnattendedMonitoring::onRecorderFailed(const QString& text) {
  window_->setRecorderState(text);
  recorderText_ = RecorderProblemText(text);
  showDataAge();
  prompts_.message(text + QStringLiteral(" The log goes on in memory only."));
}

// Each case advances i itself. A Tick step consumes the whole run of consecutive Tick steps in one
// ReplayTicks call, whose callback returns false at the first other step or at the end. For
// example, Clear, Tick, Tick, Open leaves i at 1, then 3, then 4.
void UnattendedMonitoring::restore(const LogReplay& replay) {
  replaying_ = true;
  for (std::size_t i = 0; i < replay.steps.size();) {
    const LogReplay::Step& step = replay.steps[i];
    switch (step.kind) {
      case LogReplay::Step::Kind::Clear:
        log_.Clear();
        ++i;
        break;
      case LogReplay::Step::Kind::Open:
        // The file is read again as it is now; the rows logged after it follow.
        RunGuarded(prompts_, [&] {
          // A failed read throws, so RunGuarded shows the error and the replay goes on with the
          // next step.
          LogFileContents contents = ReadLogFile(step.fileName, {}, log_.table().shape());
          if (!contents.table) throw Error(contents.error);
          log_.beginLoad();
          log_.finishLoad(std::move(*contents.table));
        });
        ++i;
        break;
      case LogReplay::Step::Kind::Tick:
        log_.ReplayTicks([&](MeasurementLog::Utf8Cells& cells) {
          if (i >= replay.steps.size() || replay.steps[i].kind != LogReplay::Step::Kind::Tick) {
            return false;
          }
          cells = replay.cells(replay.steps[i++]);
          return true;
        });
        break;
    }
  }
  replaying_ = false;
  Q_EMIT logRestored();
}

// Reconnect text wins over stale text, which wins over the recorder text; when all three are empty
// the label is cleared.
void UnattendedMonitoring::showDataAge() {
  QString text = reconnectText_;
  if (text.isEmpty()) text = staleText_;
  if (text.isEmpty()) text = recorderText_;
  main_.toolbar().dataAge->setText(text);
}

}  // namespace orvex
