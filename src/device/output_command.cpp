/*
 * Builds one output command: "CMD", then '1' or '0' for din1, din2 and din3, then a carriage
 * return, e.g. "CMD101\r".
 */
#include "device/output_command.h"

namespace orvex {

QByteArray OutputCommand(bool din1, bool din2, bool din3) {
  const auto state = [](bool checked) { return checked ? '1' : '0'; };
  QByteArray line("CMD");
  line.append(state(din1)).append(state(din2)).append(state(din3)).append('\r');
  return line;
}

}  // namespace orvex
