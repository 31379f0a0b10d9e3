/*
 * Serves one simulated client: a frame timer takes 18-byte frames from the PV day, gathers them
 * into bursts and writes them, optionally split into two parts by a second, single-shot timer.
 * After frame counts from the options it closes, resets or silences the connection. Received bytes
 * are cut into lines at carriage returns and printed with non-printable bytes escaped. Once the
 * socket disconnects, the connection stops its timers and deletes itself.
 */
#include "sim_connection.h"

#include <QTcpSocket>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace orvex {

namespace {

// Each frame from the PV day is appended as exactly this many bytes.
constexpr qsizetype kFrameBytes = 18;
// A split write sends this many bytes at once and the rest later.
constexpr qsizetype kSplitAt = 10;
// A line that long without a carriage return is printed as it stands.
constexpr qsizetype kLongestLine = 256;

// Makes the other connection end see a reset (RST) rather than an orderly close.
void ResetConnection(QTcpSocket& socket) {
  // Lingering switched on with a zero timeout makes the close drop unsent data and send RST; abort
  // then closes the socket.
  const linger option{1, 0};
#ifdef Q_OS_WIN
  ::setsockopt(static_cast<SOCKET>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&option), sizeof option);
#else
  ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &option,
               sizeof option);
#endif
  socket.abort();
}

// "127.0.0.1:50412", also for an IPv4 client of the dual-stack server.
QString PeerText(const QTcpSocket& socket) {
  // On a dual-stack server an IPv4 client appears as an IPv4-mapped IPv6 address; toIPv4Address
  // turns it back into the plain dotted form.
  bool isIpv4 = false;
  const quint32 ipv4 = socket.peerAddress().toIPv4Address(&isIpv4);
  const QString address = isIpv4 ? QHostAddress(ipv4).toString() : socket.peerAddress().toString();
  return QStringLiteral("%1:%2").arg(address).arg(socket.peerPort());
}

// The smaller of the two frame counts that are not 0, or 0 when both are 0: close after 5 and
// reset after 3 gives 3.
int FrameLimit(const SimOptions& options) {
  if (options.closeAfter == 0) return options.resetAfter;
  if (options.resetAfter == 0) return options.closeAfter;
  return std::min(options.closeAfter, options.resetAfter);
}

}  // namespace

SimConnection::SimConnection(QTcpSocket* socket, const SimOptions& options, QTextStream& out,
                             QObject* parent)
    : QObject(parent),
      socket_(socket),
      options_(options),
      out_(out),
      peer_(PeerText(*socket)),
      day_(options.startHour, options.daySecondsPerFrame) {
  // The socket is owned from here on and is deleted with this object.
  socket_->setParent(this);
  printLine(QStringLiteral("client %1 connected").arg(peer_));

  // E.g. a rate of 4 frames per second gives a 250 ms frame interval and a 125 ms split delay; the
  // max keeps both at least 1 ms at the top rate of 1000.
  const double periodMs = 1000.0 / options_.framesPerSecond;
  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(std::max(1, static_cast<int>(std::lround(periodMs))));
  splitTimer_.setSingleShot(true);
  splitTimer_.setTimerType(Qt::PreciseTimer);
  splitTimer_.setInterval(std::max(1, static_cast<int>(std::lround(periodMs / 2))));

  connect(&frameTimer_, &QTimer::timeout, this, &SimConnection::onFrameTick);
  connect(&splitTimer_, &QTimer::timeout, this, &SimConnection::writeDelayedPart);
  connect(socket_, &QTcpSocket::readyRead, this, &SimConnection::readCommands);
  // A line still being received is printed as unterminated before the disconnect line; deleteLater
  // lets this slot return before the object goes.
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    if (!commandLine_.isEmpty()) printCommand(commandLine_, false);
    printLine(QStringLiteral("client %1 disconnected").arg(peer_));
    frameTimer_.stop();
    splitTimer_.stop();
    deleteLater();
  });
  frameTimer_.start();
}

void SimConnection::onFrameTick() {
  const int limit = FrameLimit(options_);
  // Checked at the start of a tick, so the connection ends one period after its last frame was
  // written.
  if (limit > 0 && framesMade_ >= static_cast<quint64>(limit)) {
    end();
    return;
  }
  // wasSilent_ lets the silence happen only once; after sending resumes, framesMade_ is already
  // past silenceAfter.
  if (options_.silenceAfter > 0 && !wasSilent_ &&
      framesMade_ >= static_cast<quint64>(options_.silenceAfter)) {
    fallSilent();
    return;
  }
  // Frames are numbered from 0; the post-increment counts this one as made.
  const auto frame = day_.frame(framesMade_++);
  gathered_.append(reinterpret_cast<const char*>(frame.data()), kFrameBytes);
  const bool lastFrame = limit > 0 && framesMade_ >= static_cast<quint64>(limit);
  // E.g. with a burst of 3, a write goes out once 54 bytes are gathered; the last frame before the
  // limit flushes a partial burst, so nothing is left held back when the connection ends.
  if (gathered_.size() >= options_.burst * kFrameBytes || lastFrame) {
    writeFrames(gathered_);
    gathered_.clear();
  }
}

void SimConnection::writeFrames(const QByteArray& bytes) {
  // A part still delayed goes first, so that bytes keep their order.
  writeDelayedPart();
  if (!options_.split || bytes.size() <= kSplitAt) {
    socket_->write(bytes);
    socket_->flush();
    return;
  }
  socket_->write(bytes.first(kSplitAt));
  socket_->flush();
  // The rest waits for the split timer, or for the next write, which sends it first.
  delayedPart_ = bytes.sliced(kSplitAt);
  splitTimer_.start();
}

void SimConnection::writeDelayedPart() {
  // Stopping the timer first means a part written early by writeFrames is not written again when
  // the timer would fire.
  splitTimer_.stop();
  if (delayedPart_.isEmpty()) return;
  socket_->write(delayedPart_);
  socket_->flush();
  delayedPart_.clear();
}

void SimConnection::end() {
  frameTimer_.stop();
  writeDelayedPart();
  // Reset wins when its count is reached, even when the close count is the same: with both at 3,
  // the connection is reset.
  if (options_.resetAfter > 0 && framesMade_ >= static_cast<quint64>(options_.resetAfter)) {
    printLine(QStringLiteral("resetting %1 after %2 frames").arg(peer_).arg(framesMade_));
    ResetConnection(*socket_);
  } else {
    printLine(QStringLiteral("closing %1 after %2 frames").arg(peer_).arg(framesMade_));
    socket_->disconnectFromHost();
  }
  // Emitted after a close and after a reset alike.
  Q_EMIT endedBySimulator();
}

void SimConnection::fallSilent() {
  wasSilent_ = true;
  frameTimer_.stop();
  writeDelayedPart();
  // A partial burst is written before falling silent, so no gathered frame is lost.
  if (!gathered_.isEmpty()) {
    writeFrames(gathered_);
    gathered_.clear();
  }
  printLine(QStringLiteral("silent to %1 after %2 frames").arg(peer_).arg(framesMade_));
  // A silence time of 0 keeps the connection silent for good.
  if (options_.silenceFor <= 0) return;
  QTimer::singleShot(static_cast<int>(std::lround(options_.silenceFor * 1000)), this, [this] {
    printLine(QStringLiteral("sending to %1 again").arg(peer_));
    // Sending resumes with the next frame number; the close and reset limits still apply.
    frameTimer_.start();
  });
}

void SimConnection::readCommands() {
  const QByteArray bytes = socket_->readAll();
  // Only a carriage return ends a line; a line feed stays in the line and is printed escaped.
  for (const char byte : bytes) {
    if (byte == '\r') {
      printCommand(commandLine_, true);
      commandLine_.clear();
      continue;
    }
    commandLine_.append(byte);
    // At 256 bytes without a carriage return the line is printed as unterminated and a new one
    // begins.
    if (commandLine_.size() >= kLongestLine) {
      printCommand(commandLine_, false);
      commandLine_.clear();
    }
  }
}

void SimConnection::printCommand(const QByteArray& line, bool terminated) {
  QString text;
  for (const char byte : line) {
    const auto code = static_cast<unsigned char>(byte);
    // Printable ASCII from 0x20 to 0x7E stays as it is; any other byte becomes two lowercase hex
    // digits, e.g. a line feed (0x0A) prints as "\x0a".
    if (code >= 0x20 && code < 0x7F) {
      text.append(QLatin1Char(byte));
    } else {
      text.append(QStringLiteral("\\x%1").arg(static_cast<uint>(code), 2, 16, QLatin1Char('0')));
    }
  }
  printLine(terminated ? QStringLiteral("command: %1").arg(text)
                       : QStringLiteral("command without carriage return: %1").arg(text));
}

void SimConnection::printLine(const QString& text) { out_ << text << Qt::endl; }

}  // namespace orvex
