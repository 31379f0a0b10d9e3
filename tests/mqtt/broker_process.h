#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace orvex::test {

// Debian's mosquitto broker as a child process on a free loopback port, with a
// configuration of the test's own: anonymous clients, or one login from a
// password file, optionally over TLS. Stopped when it goes out of scope.
class BrokerProcess {
 public:
  struct Login {
    QString user;
    QString password;
  };
  // The broker's certificate and key, and the authority that signed them.
  struct Tls {
    QString caFile;
    QString certFile;
    QString keyFile;
  };
  struct Options {
    std::optional<Login> login = std::nullopt;
    std::optional<Tls> tls = std::nullopt;
  };

  BrokerProcess() : BrokerProcess(Options{}) {}
  explicit BrokerProcess(Options options) {
    const std::optional<Login>& login = options.login;
    QStringList config{
        QString(),  // the listener, on the port found below
        // A log file is written line by line; the broker's stdout is buffered.
        QStringLiteral("log_dest file %1").arg(dir_.filePath(QStringLiteral("broker.log"))),
        QStringLiteral("log_type all"),
        QStringLiteral("connection_messages true"),
        QStringLiteral("persistence false"),
        // Run as whoever runs the test, so the files in its folder are readable.
        QStringLiteral("user %1").arg(QString::fromLocal8Bit(getpwuid(getuid())->pw_name)),
    };
    if (options.tls) {
      config << QStringLiteral("cafile %1").arg(options.tls->caFile)
             << QStringLiteral("certfile %1").arg(options.tls->certFile)
             << QStringLiteral("keyfile %1").arg(options.tls->keyFile);
    }
    if (login) {
      const QString passwords = dir_.filePath(QStringLiteral("passwords"));
      QFile(passwords).open(QIODevice::WriteOnly);
      QProcess::execute(QStringLiteral(ORVEX_MOSQUITTO_PASSWD),
                        {QStringLiteral("-b"), passwords, login->user, login->password});
      config << QStringLiteral("allow_anonymous false")
             << QStringLiteral("password_file %1").arg(passwords);
    } else {
      config << QStringLiteral("allow_anonymous true");
    }
    configPath_ = dir_.filePath(QStringLiteral("mosquitto.conf"));
    // A free port may be taken by someone else (another test's outgoing
    // connection) before the broker binds it: then the broker ends at once,
    // and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      config[0] = QStringLiteral("listener %1 127.0.0.1").arg(port_);
      QFile file(configPath_);
      file.open(QIODevice::WriteOnly);
      file.write(config.join(QLatin1Char('\n')).toUtf8() + '\n');
      file.close();
      if (start()) break;
      stop();
    }
  }
  ~BrokerProcess() { stop(); }
  BrokerProcess(const BrokerProcess&) = delete;
  BrokerProcess& operator=(const BrokerProcess&) = delete;

  // Starts the broker (again, on the same port); true once it listens.
  bool start() {
    process_.setProgram(QStringLiteral(ORVEX_MOSQUITTO));
    process_.setArguments({QStringLiteral("-c"), configPath_});
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    const int runs = countLog(kRunning);
    process_.start();
    return QTest::qWaitFor(
               [&] {
                 return countLog(kRunning) >= runs + 1 || process_.state() == QProcess::NotRunning;
               },
               10000) &&
           process_.state() == QProcess::Running;
  }
  // Stops the broker as a service manager would (SIGTERM) and waits for it.
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(3000);
    collect();
  }

  quint16 port() const { return port_; }
  bool running() const { return process_.state() == QProcess::Running; }

  // Every line the broker has logged so far (across restarts).
  QStringList log() {
    collect();
    return log_;
  }
  int countLog(const QString& part) {
    int count = 0;
    for (const QString& line : log()) count += line.contains(part) ? 1 : 0;
    return count;
  }
  bool waitForLog(const QString& part, int timeoutMs, int occurrences = 1) {
    return QTest::qWaitFor([&] { return countLog(part) >= occurrences; }, timeoutMs);
  }

 private:
  static quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }

  void collect() {
    QFile file(dir_.filePath(QStringLiteral("broker.log")));
    if (!file.open(QIODevice::ReadOnly)) return;
    file.seek(read_);
    pending_ += file.readAll();
    read_ = file.pos();
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
      log_.append(QString::fromUtf8(pending_.first(end)));
      pending_.remove(0, end + 1);
    }
  }

  static inline const QString kRunning = QStringLiteral(" running");

  QTemporaryDir dir_;
  QString configPath_;
  quint16 port_ = 0;
  QProcess process_;
  qint64 read_ = 0;
  QByteArray pending_;
  QStringList log_;
};

}  // namespace orvex::test
