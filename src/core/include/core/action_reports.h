#pragma once

#include "core/prompts.h"

#include <QString>

#include <vector>

namespace orvex {

// The reports of one user action (one handler), shown together in one plain box
// when the action ends, so that an action that fails on many values shows one
// box, not one per value. Each report names its text; a text reported more than
// once in the action is shown once, followed by a line with the count.
//
// RunGuarded opens one around every handler. Actions nest: a box runs its own
// event loop, and a handler run meanwhile has a scope of its own, shown when it
// ends. A report made outside any action is shown at once.
// GUI thread only; nothing here is shared with other threads.
class ActionReports {
 public:
  // Opens the scope of one action. Does not take ownership of prompts.
  explicit ActionReports(Prompts& prompts);
  // Shows what is still collected, then closes the scope.
  ~ActionReports();
  ActionReports(const ActionReports&) = delete;
  ActionReports& operator=(const ActionReports&) = delete;

  // Shows what has been collected so far, if anything, and starts afresh.
  void Flush();

  // Reports `text` in the innermost open action, or shows it at once when none
  // is open. `countLine` is the line shown after the text when it was reported
  // more than once in the action, with "%1" for the count.
  static void Report(Prompts& prompts, const QString& text, const QString& countLine);

 private:
  struct Entry {
    QString text;
    QString countLine;
    int count = 0;
  };

  Prompts& prompts_;
  ActionReports* outer_;
  std::vector<Entry> entries_;  // in the order first reported
};

}  // namespace orvex
