#pragma once

#include "action_reports.h"
#include "error.h"
#include "prompts.h"

#include <exception>
#include <utility>

namespace orvex {

// Runs one handler as one user action. An error raised inside it ends the
// handler and is shown in the application's error box; nothing escapes into
// Qt's event loop. What the action reported (ActionReports) is shown before
// that box, or when the handler ends.
// Returns false when the handler ended in an error.
template <typename Handler>
bool RunGuarded(Prompts& prompts, Handler&& handler) noexcept {
  ActionReports reports(prompts);
  try {
    std::forward<Handler>(handler)();
    reports.Flush();
    return true;
  } catch (const Error& e) {
    reports.Flush();
    prompts.error(ErrorBoxText(e.text()));
  } catch (const std::exception& e) {
    reports.Flush();
    prompts.error(ErrorBoxText(QString::fromLocal8Bit(e.what())));
  }
  return false;
}

}  // namespace orvex
