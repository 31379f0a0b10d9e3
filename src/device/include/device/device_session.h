#pragma once

#include "core/prompts.h"
#include "device/channel_settings.h"
#include "device/device_link.h"
#include "device/frame_assembler.h"
#include "device/measurement_frame.h"
#include "device/socket_errors.h"
#include "settings/settings_store.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <span>

namespace orvex {

// The state of the session, shown as the caption of `Connect`.
enum class LinkState { Disconnected, Connecting, Connected };

// The caption of `Connect` for a state: "DisConnected", "Trying to connect..",
// "Connected".
QString LinkStateCaption(LinkState state);

// What moved the session into its state.
enum class LinkChange {
  AttemptStarted,  // the user pressed Connect while disconnected
  Established,     // the attempt connected
  ClosedByUser,    // the user pressed Connect while connected: the display goes idle
  ClosedByDevice,  // the device closed the link
  Failed,          // the attempt or the link ended in an error, after its box
};

// The TCP session to the device: the link `wifi`, the two timers that run with
// it, FrameParity, and the handlers of `Connect`, "Write ip" and the link's
// notifications. It announces what happened and nothing else: the state with
// linkStateChanged, every whole frame with readingsReceived. Consumers connect
// to those signals and never call back into the session while handling them.
//
// A link that is lost (closed by the device, or ended by an error) shows as
// lost: Disconnected, MeasureTimer stopped, the display keeping its last
// values; the next press of Connect starts a new attempt.
// Bytes are taken as whole frames only, in order, however they arrive.
// GUI thread only. Does not take ownership of store, prompts or channels.
class DeviceSession : public QObject {
  Q_OBJECT

 public:
  DeviceSession(SettingsStore& store, Prompts& prompts, const ChannelSettings& channels,
                quint16 port = kDevicePort, QObject* parent = nullptr);

  LinkState state() const { return state_; }
  // 0 when the session is created; turns with every frame applied completely.
  // Connecting and disconnecting leave it as it is.
  int FrameParity() const { return frameParity_; }

  // The user pressed Connect. May raise Error (run it through the guard). A
  // press while an automatic attempt is under way makes it the user's own: its
  // failure shows the boxes as any other.
  void ConnectClick();

  // An attempt the program starts by itself (automatic reconnection), from
  // Disconnected only: the same captions as a press of Connect, but its failure
  // shows no box and raises nothing; it is announced as Failed, with the reason
  // in lastErrorCode(). Never raises.
  void ConnectAutomatically();
  // True while the attempt under way was started by ConnectAutomatically.
  bool automaticAttempt() const { return automatic_; }
  // When set, an error that ends a link that was up shows no box either: the
  // program's reconnection takes over from there. Off by default.
  void setQuietLinkLoss(bool quiet) { quietLinkLoss_ = quiet; }
  // The Winsock number of the error behind the last Failed change, before any
  // box; 0 after a close by the device or before any error.
  int lastErrorCode() const { return lastErrorCode_; }
  // The user pressed "Write ip" with `address` in IpEdit: stores the address,
  // then gives it to the link, which refuses another address while the link is
  // up (raises Error).
  void WriteIPClick(const QString& address);

  // The link's notifications; the link runs them through its guard.
  void wifiConnect();
  void wifiDisconnect();
  void wifiError(ErrorEvent event, int& errorCode);
  void wifiRead();

  // objectName "MeasureTimer": runs exactly while a link is up, 1000 ms until
  // the main window sets its interval. The main window handles its ticks.
  QTimer& MeasureTimer() { return measureTimer_; }
  // objectName "SendCmdTimer": 1000 ms, started by the first connection and
  // never stopped. The main window handles its ticks.
  QTimer& SendCmdTimer() { return sendCmdTimer_; }
  DeviceLink& wifi() { return wifi_; }

 Q_SIGNALS:
  // The session moved into `state`, at the point where the caption of Connect
  // changes: after a closed link stopped MeasureTimer, before a new link starts
  // the timers, after the box of a failure.
  void linkStateChanged(orvex::LinkState state, orvex::LinkChange change);
  // One whole frame, computed with the enable flags, offset texts and
  // FrameParity of this moment. When it is not complete, the session shows its
  // error after this signal, in the application's error box (one box per text
  // at a time). Handlers run at once (direct connection) and must not throw.
  void readingsReceived(const orvex::FrameReadings& readings);

 private:
  // ApplyFrame: computes one frame, announces it, advances FrameParity when the
  // frame is complete and shows its error when it is not.
  void ApplyFrame(std::span<const std::uint8_t, kFrameSize> frame, qint64 receivedUtcMs,
                  std::chrono::steady_clock::time_point receivedAt);
  void ShowFrameError(const QString& text);
  void SetState(LinkState state, LinkChange change);
  // Closes the link on the session's own request; the caller shows the outcome.
  void closeLink();

  SettingsStore& store_;
  Prompts& prompts_;
  const ChannelSettings& channels_;
  DeviceLink wifi_;
  QTimer measureTimer_;
  QTimer sendCmdTimer_;
  FrameAssembler frames_;
  LinkState state_ = LinkState::Disconnected;
  int frameParity_ = 0;
  // Set while the session itself closes the link, so that the disconnect
  // notification can tell that from a link lost to the device.
  bool closingLink_ = false;
  bool automatic_ = false;
  bool quietLinkLoss_ = false;
  int lastErrorCode_ = 0;
  // Frame error texts whose box is open now.
  QSet<QString> openFrameErrors_;
};

}  // namespace orvex
