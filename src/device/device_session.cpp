#include "device/device_session.h"

#include "core/error.h"
#include "settings/settings_keys.h"

#include <QDateTime>
#include <QLocale>
#include <QScopedValueRollback>

#include <array>

namespace orvex {

namespace {

const QString kFailedToJoinText = QStringLiteral("Failed to join network !");

}  // namespace

QString LinkStateCaption(LinkState state) {
  switch (state) {
    case LinkState::Disconnected:
      return QStringLiteral("DisConnected");
    case LinkState::Connecting:
      return QStringLiteral("Trying to connect..");
    case LinkState::Connected:
      return QStringLiteral("Connected");
  }
  return {};
}

DeviceSession::DeviceSession(SettingsStore& store, Prompts& prompts,
                             const ChannelSettings& channels, quint16 port, QObject* parent)
    : QObject(parent), store_(store), prompts_(prompts), channels_(channels), wifi_(prompts, port) {
  wifi_.setObjectName(QStringLiteral("wifi"));
  measureTimer_.setObjectName(QStringLiteral("MeasureTimer"));
  measureTimer_.setInterval(1000);
  sendCmdTimer_.setObjectName(QStringLiteral("SendCmdTimer"));
  sendCmdTimer_.setInterval(1000);
  wifi_.setEvents({
      .OnConnect = [this] { wifiConnect(); },
      .OnDisconnect = [this] { wifiDisconnect(); },
      .OnRead = [this] { wifiRead(); },
      .OnError = [this](ErrorEvent event, int& errorCode) { wifiError(event, errorCode); },
  });
}

void DeviceSession::ConnectClick() {
  automatic_ = false;
  switch (state_) {
    case LinkState::Connected:
      closeLink();
      SetState(LinkState::Disconnected, LinkChange::ClosedByUser);
      break;
    case LinkState::Disconnected:
      SetState(LinkState::Connecting, LinkChange::AttemptStarted);
      wifi_.setActive(true);
      break;
    case LinkState::Connecting:
      break;
  }
}

void DeviceSession::ConnectAutomatically() {
  if (state_ != LinkState::Disconnected) return;
  automatic_ = true;
  SetState(LinkState::Connecting, LinkChange::AttemptStarted);
  try {
    wifi_.setActive(true);
  } catch (const Error&) {
    // The link raises after its error notification (an empty host) or without
    // one (no socket could be made); either way the attempt has failed.
    if (state_ == LinkState::Connecting) {
      automatic_ = false;
      lastErrorCode_ = winsock::kNoAddress;
      SetState(LinkState::Disconnected, LinkChange::Failed);
    }
  }
}

void DeviceSession::WriteIPClick(const QString& address) {
  store_.WriteSetting(RootKey, InterfaceIpName, address);
  wifi_.setHost(address);
}

void DeviceSession::wifiConnect() {
  automatic_ = false;
  lastErrorCode_ = 0;
  // Bytes of an earlier link never begin a frame of this one.
  frames_.clear();
  SetState(LinkState::Connected, LinkChange::Established);
  measureTimer_.start();
  // Started once and never restarted, so its ticks keep their phase.
  if (!sendCmdTimer_.isActive()) sendCmdTimer_.start();
}

void DeviceSession::wifiDisconnect() {
  measureTimer_.stop();
  if (closingLink_) return;
  lastErrorCode_ = 0;
  SetState(LinkState::Disconnected, LinkChange::ClosedByDevice);
}

void DeviceSession::wifiError(ErrorEvent /*event*/, int& errorCode) {
  lastErrorCode_ = errorCode;
  if (automatic_ || (quietLinkLoss_ && state_ == LinkState::Connected)) {
    // The program's own reconnection handles this one: no box, nothing raised.
    automatic_ = false;
    errorCode = 0;
    closeLink();
    SetState(LinkState::Disconnected, LinkChange::Failed);
    return;
  }
  // A refusal or a time-out is told by the box alone.
  if (errorCode == winsock::kConnectionTimedOut || errorCode == winsock::kConnectionRefused) {
    errorCode = 0;
  }
  closeLink();
  prompts_.information(kFailedToJoinText);
  SetState(LinkState::Disconnected, LinkChange::Failed);
}

void DeviceSession::wifiRead() {
  const qint64 receivedUtcMs = QDateTime::currentMSecsSinceEpoch();
  const auto receivedAt = std::chrono::steady_clock::now();
  std::array<std::uint8_t, 4096> chunk;
  for (qint64 count; (count = wifi_.ReceiveBuf(chunk)) > 0;) {
    frames_.append(std::span(chunk).first(static_cast<std::size_t>(count)));
  }
  // One frame at a time: an error box opened by one frame runs the event loop,
  // and a read handled meanwhile goes on with the frames that follow.
  while (const auto frame = frames_.takeFrame()) ApplyFrame(*frame, receivedUtcMs, receivedAt);
}

void DeviceSession::ApplyFrame(std::span<const std::uint8_t, kFrameSize> frame,
                               qint64 receivedUtcMs,
                               std::chrono::steady_clock::time_point receivedAt) {
  FrameReadings readings = ComputeFrame(frame, channels_.enabledFlags(), channels_.offsetTexts(),
                                        frameParity_, QLocale());
  readings.receivedUtcMs = receivedUtcMs;
  readings.receivedAt = receivedAt;
  Q_EMIT readingsReceived(readings);
  if (readings.complete) {
    frameParity_ = NextParity(frameParity_);
  } else {
    ShowFrameError(readings.error);
  }
}

void DeviceSession::ShowFrameError(const QString& text) {
  // Frames keep coming while the box is open: one box per text at a time.
  if (openFrameErrors_.contains(text)) return;
  openFrameErrors_.insert(text);
  prompts_.error(ErrorBoxText(text));
  openFrameErrors_.remove(text);
}

void DeviceSession::SetState(LinkState state, LinkChange change) {
  state_ = state;
  Q_EMIT linkStateChanged(state, change);
}

void DeviceSession::closeLink() {
  const QScopedValueRollback closing(closingLink_, true);
  wifi_.setActive(false);
}

}  // namespace orvex
