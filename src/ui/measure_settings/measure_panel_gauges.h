#pragma once

#include "core/channels.h"

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace orvex {

class AnalogMeter;
class ThermoMeter;

// The main window's widgets that the measurement settings dialog drives: the
// gauge scales, the gauge captions, the AC/DC labels and the thermometer labels.
// Not owned: they belong to the main window, which outlives the dialog. Every
// pointer of a channel that has such a widget must be set.
struct MeasurePanelGauges {
  ChannelMap<AnalogMeter*> meters;        // voltage and current channels
  ChannelMap<ThermoMeter*> thermometers;  // temperature channels
  ChannelMap<QLabel*> acDcLabels;         // voltage and current channels
  ChannelMap<QLabel*> nameLabels;         // temperature channels
};

}  // namespace orvex
