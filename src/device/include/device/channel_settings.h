#pragma once

#include "core/channels.h"

#include <QString>

namespace orvex {

// What the user has set for the channels on the main window: the state of each
// Enable box and the text of each thermometer's offset field (Tmp1, Tmp2). The
// controls keep it up to date as they change; the device session reads it for
// every frame, the log tick for every row. GUI thread only.
class ChannelSettings {
 public:
  bool enabled(ChannelId channel) const { return enabled_[channel]; }
  const ChannelMap<bool>& enabledFlags() const { return enabled_; }
  void setEnabled(ChannelId channel, bool enabled) { enabled_[channel] = enabled; }

  // The offset text of a temperature channel, as typed; empty for the others.
  const QString& offsetText(ChannelId channel) const { return offsetTexts_[channel]; }
  const ChannelMap<QString>& offsetTexts() const { return offsetTexts_; }
  void setOffsetText(ChannelId channel, const QString& text) { offsetTexts_[channel] = text; }

 private:
  ChannelMap<bool> enabled_;
  ChannelMap<QString> offsetTexts_;
};

}  // namespace orvex
