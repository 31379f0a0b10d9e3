// CPU time the client spends on one live frame: the main window as the program
// builds it (composition root, device session, measure panel), fed over
// loopback by a frame server in a process of its own, beside two baselines fed
// the same stream in the same run: a plain QTcpSocket reader that only decodes,
// and a window of nine plain QLineEdits that shows the same read-out texts.
//
// CPU time is the process's (CLOCK_PROCESS_CPUTIME_ID, every thread counted;
// the server's work is in the other process), divided by the frames that
// arrived while it was measured. Run it headless and on a display:
//
//   QT_QPA_PLATFORM=offscreen build/bench/ui/frame_cost_bench
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/ui/frame_cost_bench
//
// Options: --frames N (frames measured at the fast rate, default 1000),
// --rate F (fast rate, default 100 frames/s), --slow-seconds S (length of the
// 1 frame/s measurement, default 30; 0 skips it), --only main|plain|reader.
#include "app/application.h"
#include "core/prompts.h"
#include "device/device_session.h"
#include "device/measurement_frame.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_store.h"
#include "ui/main/main_window.h"
#include "ui/main/measure_panel.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {
namespace {

using Frame = std::array<std::uint8_t, kFrameSize>;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A value going up and down between `low` and `high` in steps of `step`.
int Triangle(long long k, int low, int high, int step) {
  const long long steps = (high - low) / step;
  const long long phase = k % (2 * steps);
  return low + int(phase <= steps ? phase : 2 * steps - phase) * step;
}

// Frame `k` of a stream. "changing": every channel's value, text and gauge
// position differ from one refresh to the next (voltages 1 V, currents 1 A,
// temperatures 1 °C a step). "steady": the same plausible frame every time.
Frame MakeFrame(long long k, bool changing) {
  std::array<int, kChannelCount> raw{};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    const long long at = k + 7 * static_cast<long long>(i);
    if (!changing) {
      raw[i] = i < 3 ? 1300 : (i < 7 ? 2500 : 400);
    } else if (i < 3) {
      raw[i] = Triangle(at, 300, 3900, 45);
    } else if (i < 7) {
      raw[i] = Triangle(at, 0, 65000, 1300);
    } else {
      raw[i] = Triangle(at, 0, 1600, 17);
    }
  }
  Frame frame{};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    frame[2 * i] = static_cast<std::uint8_t>(raw[i] >> 8);
    frame[2 * i + 1] = static_cast<std::uint8_t>(raw[i] & 0xFF);
  }
  return frame;
}

// --- The frame server, run as a child process ------------------------------

// Listens on 127.0.0.1 (any free port, printed on the first line of standard
// output), serves one client with `rate` frames a second and ends when the
// client goes. Frames are sent by the clock: a late timer sends what is due.
int Serve(bool changing, double rate) {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
  std::printf("%u\n", unsigned(server.serverPort()));
  std::fflush(stdout);
  QTcpSocket* client = nullptr;
  QElapsedTimer clock;
  long long sent = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(std::max(1, int(1000 / rate / 2)));
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto due = static_cast<long long>(double(clock.nsecsElapsed()) * 1e-9 * rate) + 1;
    QByteArray bytes;
    for (; sent < due; ++sent) {
      const Frame frame = MakeFrame(sent, changing);
      bytes.append(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
    }
    if (!bytes.isEmpty()) client->write(bytes);
  });
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    client = server.nextPendingConnection();
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(client, &QTcpSocket::disconnected, qApp, &QCoreApplication::quit);
    server.close();
    clock.start();
    tick.start();
  });
  return QCoreApplication::exec();
}

class FrameServer {
 public:
  FrameServer(bool changing, double rate) {
    process_.setProgram(QCoreApplication::applicationFilePath());
    process_.setArguments({QStringLiteral("--serve"),
                           changing ? QStringLiteral("changing") : QStringLiteral("steady"),
                           QString::number(rate)});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForReadyRead(10000)) {
      std::fprintf(stderr, "the frame server did not start\n");
      std::exit(1);
    }
    port_ = quint16(process_.readLine().trimmed().toUInt());
  }
  ~FrameServer() {
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(3000);
  }
  quint16 port() const { return port_; }

 private:
  QProcess process_;
  quint16 port_ = 0;
};

// --- Consumers --------------------------------------------------------------

// Counts paint events of the widgets it watches, by group.
class PaintCounter : public QObject {
 public:
  void watch(QWidget* widget, int group) {
    groups_.push_back({widget, group});
    widget->installEventFilter(this);
  }
  std::array<long long, 3> counts{};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const auto& [widget, group] : groups_) {
        if (widget == watched) ++counts[std::size_t(group)];
      }
    }
    return false;
  }

 private:
  std::vector<std::pair<QObject*, int>> groups_;
};

// One thing fed the stream. `frames` counts whole frames taken in.
class Consumer {
 public:
  virtual ~Consumer() = default;
  virtual void Connect(quint16 port) = 0;
  // Called by the consumer after each whole frame it took in.
  void FrameTaken() {
    ++frames;
    if (frames == target && waiting) waiting->quit();
  }
  long long frames = 0;
  long long target = -1;
  QEventLoop* waiting = nullptr;
  PaintCounter paints;
  bool countsPaints = false;
};

// The least any client must do: read the bytes and decode each frame.
class PlainReader : public Consumer {
 public:
  void Connect(quint16 port) override {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      Frame frame{};
      while (socket_.bytesAvailable() >= qint64(kFrameSize)) {
        socket_.read(reinterpret_cast<char*>(frame.data()), qint64(kFrameSize));
        volatile auto raw = DecodeFrame(frame)[ChannelId::Temp2];
        (void)raw;
        FrameTaken();
      }
    });
    socket_.connectToHost(QHostAddress::LocalHost, port);
  }

 private:
  QTcpSocket socket_;
};

// Nine plain QLineEdits, set with the texts the session computes for each
// frame, every refreshed channel every time.
class PlainWindow : public Consumer {
 public:
  PlainWindow() {
    countsPaints = true;
    auto* grid = new QGridLayout(&window_);
    for (std::size_t i = 0; i < kChannelCount; ++i) {
      edits_[i] = new QLineEdit(&window_);
      grid->addWidget(edits_[i], int(i / 3), int(i % 3));
      paints.watch(edits_[i], 2);
      enabled_[kAllChannels[i]] = true;
    }
    offsets_[ChannelId::Temp1] = offsets_[ChannelId::Temp2] = QStringLiteral("0");
    window_.resize(600, 200);
    window_.show();
  }
  void Connect(quint16 port) override {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      Frame frame{};
      while (socket_.bytesAvailable() >= qint64(kFrameSize)) {
        socket_.read(reinterpret_cast<char*>(frame.data()), qint64(kFrameSize));
        const FrameReadings readings = ComputeFrame(frame, enabled_, offsets_, parity_, locale_);
        for (std::size_t i = 0; i < kChannelCount; ++i) {
          const auto& reading = readings.readings[kAllChannels[i]];
          if (reading) edits_[i]->setText(reading->text);
        }
        parity_ = NextParity(parity_);
        FrameTaken();
      }
    });
    socket_.connectToHost(QHostAddress::LocalHost, port);
  }

 private:
  QWidget window_;
  std::array<QLineEdit*, kChannelCount> edits_{};
  QTcpSocket socket_;
  ChannelMap<bool> enabled_;
  ChannelMap<QString> offsets_;
  QLocale locale_;
  int parity_ = 0;
};

// Message boxes would stop the run: say what they said instead.
class PrintedPrompts : public Prompts {
 public:
  void message(const QString& text) override { Print(text); }
  void information(const QString& text) override { Print(text); }
  void error(const QString& text) override { Print(text); }

 private:
  static void Print(const QString& text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); }
};

// The program's main window as main() assembles it, over settings of its own,
// every channel enabled, connected to the server with Connect.
class MainWindowConsumer : public Consumer {
 public:
  explicit MainWindowConsumer(quint16 port) {
    countsPaints = true;
    Application::Services services;
    services.store = std::make_unique<SettingsStore>(
        std::make_unique<IniSettingsBackend>(dir_.filePath(QStringLiteral("orvex.ini"))), prompts_);
    services.prompts = &prompts_;
    services.devicePort = port;
    app_ = std::make_unique<Application>(std::move(services));
    TMain& main = *app_->mainWindow();
    main.show();
    MeasurePanel& panel = main.measurePanel();
    for (ChannelId channel : kAllChannels) {
      if (!panel.enableBox(channel)->isChecked()) panel.enableBox(channel)->click();
      paints.watch(panel.readout(channel), 2);
      if (panel.meter(channel)) paints.watch(panel.meter(channel), 0);
      if (panel.thermometer(channel)) paints.watch(panel.thermometer(channel), 1);
    }
    QObject::connect(&app_->session(), &DeviceSession::readingsReceived,
                     [this](const FrameReadings&) { FrameTaken(); });
  }
  void Connect(quint16 /*port*/) override {
    const Toolbar& toolbar = app_->mainWindow()->toolbar();
    toolbar.ipEdit->setText(QStringLiteral("127.0.0.1"));
    toolbar.writeIp->click();
    toolbar.connect->click();
  }

 private:
  QTemporaryDir dir_;
  PrintedPrompts prompts_;
  std::unique_ptr<Application> app_;
};

// Runs the event loop until `consumer` has taken in `count` more frames (or a
// generous deadline passes, reported as such). Nothing of its own wakes the
// loop meanwhile: the consumer ends it with the last frame.
bool WaitForFrames(Consumer& consumer, long long count, double rate) {
  QEventLoop loop;
  consumer.target = consumer.frames + count;
  consumer.waiting = &loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.start(int(10000 + 3000.0 * double(count) / rate));
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  loop.exec();
  consumer.waiting = nullptr;
  return consumer.frames >= consumer.target;
}

struct Figure {
  double cpuMsPerFrame = 0;
  double framesPerSecond = 0;
  double coreShare = 0;  // CPU seconds per wall second
  std::array<double, 3> paintsPerFrame{};
  bool complete = true;
};

enum class Kind { Reader, Plain, Main };

std::unique_ptr<Consumer> MakeConsumer(Kind kind, quint16 port) {
  switch (kind) {
    case Kind::Reader:
      return std::make_unique<PlainReader>();
    case Kind::Plain:
      return std::make_unique<PlainWindow>();
    case Kind::Main:
      return std::make_unique<MainWindowConsumer>(port);
  }
  return nullptr;
}

Figure Measure(Kind kind, bool changing, double rate, long long frames) {
  FrameServer server(changing, rate);
  std::unique_ptr<Consumer> consumer = MakeConsumer(kind, server.port());
  consumer->Connect(server.port());
  Figure figure;
  // The first frames paint everything once and fill caches: not measured.
  const long long warmUp = std::max(2LL, static_cast<long long>(rate));
  figure.complete = WaitForFrames(*consumer, warmUp, rate);
  const long long framesBefore = consumer->frames;
  const auto paintsBefore = consumer->paints.counts;
  QElapsedTimer wall;
  wall.start();
  const double cpuBefore = ProcessCpuSeconds();
  figure.complete = WaitForFrames(*consumer, frames, rate) && figure.complete;
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double seconds = double(wall.nsecsElapsed()) * 1e-9;
  const auto taken = double(consumer->frames - framesBefore);
  figure.cpuMsPerFrame = 1000 * cpu / taken;
  figure.framesPerSecond = taken / seconds;
  figure.coreShare = cpu / seconds;
  for (std::size_t i = 0; i < 3; ++i) {
    figure.paintsPerFrame[i] = double(consumer->paints.counts[i] - paintsBefore[i]) / taken;
  }
  if (!consumer->countsPaints) figure.paintsPerFrame.fill(-1);
  return figure;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Reader:
      return "plain QTcpSocket reader";
    case Kind::Plain:
      return "plain QLineEdit window";
    case Kind::Main:
      return "main window (session)";
  }
  return "";
}

void PrintPaints(const Figure& f) {
  if (f.paintsPerFrame[0] < 0) {
    std::printf("  %27s", "");
  } else {
    std::printf("  %8.2f %8.2f %9.2f", f.paintsPerFrame[0], f.paintsPerFrame[1],
                f.paintsPerFrame[2]);
  }
}

int Run(const QStringList& arguments) {
  long long frames = 1000;
  double rate = 100;
  double slowSeconds = 30;
  std::vector<Kind> kinds = {Kind::Reader, Kind::Plain, Kind::Main};
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
    const QString& option = arguments[i];
    const QString& value = arguments[i + 1];
    if (option == QLatin1String("--frames")) {
      frames = value.toLongLong();
    } else if (option == QLatin1String("--rate")) {
      rate = value.toDouble();
    } else if (option == QLatin1String("--slow-seconds")) {
      slowSeconds = value.toDouble();
    } else if (option == QLatin1String("--only")) {
      kinds = {value == QLatin1String("main")    ? Kind::Main
               : value == QLatin1String("plain") ? Kind::Plain
                                                 : Kind::Reader};
    } else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
      return 2;
    }
  }
  if (frames < 1 || !(rate > 0)) return 2;

  std::printf("platform %s; %.0f frames/s, %lld frames measured after %lld warm-up frames\n",
              qPrintable(QGuiApplication::platformName()), rate, frames,
              std::max(2LL, static_cast<long long>(rate)));
  std::printf("%-26s %-9s %12s %10s %9s  %8s %8s %9s\n", "consumer", "stream", "CPU ms/frame",
              "x plain", "frames/s", "meters", "thermos", "read-outs");
  std::printf("%80s\n", "(paints per frame)");
  for (const bool changing : {true, false}) {
    std::optional<double> plainWindow;
    for (Kind kind : kinds) {
      const Figure f = Measure(kind, changing, rate, frames);
      if (kind == Kind::Plain) plainWindow = f.cpuMsPerFrame;
      std::printf("%-26s %-9s %12.4f", KindName(kind), changing ? "changing" : "steady",
                  f.cpuMsPerFrame);
      if (plainWindow) {
        std::printf(" %9.2fx", f.cpuMsPerFrame / *plainWindow);
      } else {
        std::printf(" %10s", "");
      }
      std::printf(" %9.1f", f.framesPerSecond);
      PrintPaints(f);
      std::printf("%s\n", f.complete ? "" : "  (incomplete: frames did not arrive)");
      std::fflush(stdout);
    }
  }
  if (slowSeconds > 0) {
    std::printf("\n1 frame/s, changing values, %.0f s: share of one core\n", slowSeconds);
    for (Kind kind : kinds) {
      const Figure f = Measure(kind, true, 1.0, static_cast<long long>(slowSeconds));
      std::printf("%-26s %9.4f %%  (%.3f ms CPU per frame)%s\n", KindName(kind), 100 * f.coreShare,
                  f.cpuMsPerFrame, f.complete ? "" : "  (incomplete)");
      std::fflush(stdout);
    }
  }
  return 0;
}

// The offscreen platform says at every window that it cannot size it to its
// hints: noise in the table.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("propagateSizeHints"))) return;
  qt_message_output(type, context, text);
}

}  // namespace
}  // namespace orvex

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--serve") {
    QCoreApplication app(argc, argv);
    return orvex::Serve(std::string_view(argv[2]) == "changing", std::atof(argv[3]));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(orvex::QuietHandler);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  return orvex::Run(QCoreApplication::arguments());
}
