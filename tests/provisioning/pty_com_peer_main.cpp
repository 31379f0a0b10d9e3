// The serial peer of the Windows build's port tests under Wine: a
// pseudo-terminal that the Wine prefix sees as a COM port.
//
//   pty_com_peer LINK -- COMMAND [ARGUMENTS...]
//
// Opens a pseudo-terminal pair, points LINK (a prefix's dosdevices/comN) at the
// slave, and runs COMMAND with ORVEX_PTY_PEER_PORT naming a loopback TCP port
// on which the test asks what reached the terminal. Requests, one a line:
//   read N      the next N bytes the port sent (fewer if they do not come)
//   pending     the bytes sent but not read yet, without waiting
//   settings    the terminal's line settings, as "name=value" words (rate,
//               stop bits, kind of parity, flow control, output processing)
// Each answer is its length in decimal, a line feed, then the bytes.
// Exits with COMMAND's exit code; removes LINK again.
#include "pseudo_terminal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <termios.h>

#include <cstdio>

namespace {

QByteArray Settings(orvex::test::PseudoTerminal& terminal) {
  const termios line = terminal.LineSettings();
  const auto flag = [](tcflag_t value, tcflag_t bit) { return (value & bit) != 0 ? 1 : 0; };
  return QStringLiteral(
             "rate=%1 cstopb=%2 parodd=%3 cmspar=%4 crtscts=%5 ixon=%6 ixoff=%7 opost=%8")
      .arg(terminal.OutputRate())
      .arg(flag(line.c_cflag, CSTOPB))
      .arg(flag(line.c_cflag, PARODD))
      .arg(flag(line.c_cflag, CMSPAR))
      .arg(flag(line.c_cflag, CRTSCTS))
      .arg(flag(line.c_iflag, IXON))
      .arg(flag(line.c_iflag, IXOFF))
      .arg(flag(line.c_oflag, OPOST))
      .toLatin1();
}

QByteArray Answer(orvex::test::PseudoTerminal& terminal, const QByteArray& request) {
  const QList<QByteArray> words = request.trimmed().split(' ');
  if (words.value(0) == "read") return terminal.Read(words.value(1).toLongLong(), 10000);
  if (words.value(0) == "pending") return terminal.ReadAll(0);
  if (words.value(0) == "settings") return Settings(terminal);
  return "unknown request";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 4 || arguments[2] != QLatin1String("--")) {
    std::fprintf(stderr, "usage: pty_com_peer LINK -- COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const QString link = arguments[1];
  orvex::test::PseudoTerminal terminal;
  if (!terminal.isValid()) {
    std::fprintf(stderr, "pty_com_peer: no pseudo-terminal\n");
    return 2;
  }
  QFile::remove(link);
  if (!QFile::link(terminal.portName(), link)) {
    std::fprintf(stderr, "pty_com_peer: cannot link %s\n", qPrintable(link));
    return 2;
  }

  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) {
    std::fprintf(stderr, "pty_com_peer: %s\n", qPrintable(server.errorString()));
    return 2;
  }
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* client = server.nextPendingConnection()) {
      QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      QObject::connect(client, &QTcpSocket::readyRead, client, [client, &terminal] {
        while (client->canReadLine()) {
          const QByteArray answer = Answer(terminal, client->readLine());
          client->write(QByteArray::number(answer.size()) + '\n' + answer);
        }
      });
    }
  });

  QProcess command;
  command.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORVEX_PTY_PEER_PORT"), QString::number(server.serverPort()));
  command.setProcessEnvironment(environment);
  int exitCode = 2;
  QObject::connect(&command, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
    exitCode = status == QProcess::NormalExit ? code : 2;
    app.quit();
  });
  QObject::connect(&command, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    std::fprintf(stderr, "pty_com_peer: %s\n", qPrintable(command.errorString()));
    app.quit();
  });
  command.start(arguments[3], arguments.mid(4));
  app.exec();
  QFile::remove(link);
  return exitCode;
}
