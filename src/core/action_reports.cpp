#include "core/action_reports.h"

#include <QStringList>

#include <utility>

namespace orvex {
namespace {

// The innermost open action.
ActionReports* innermost = nullptr;

}  // namespace

ActionReports::ActionReports(Prompts& prompts) : prompts_(prompts), outer_(innermost) {
  innermost = this;
}

ActionReports::~ActionReports() {
  Flush();
  innermost = outer_;
}

void ActionReports::Flush() {
  // Taken out before the box is shown: its event loop may report more here.
  while (!entries_.empty()) {
    const std::vector<Entry> shown = std::exchange(entries_, {});
    QStringList lines;
    for (const Entry& entry : shown) {
      lines << entry.text;
      if (entry.count > 1) lines << entry.countLine.arg(entry.count);
    }
    prompts_.message(lines.join(u'\n'));
  }
}

void ActionReports::Report(Prompts& prompts, const QString& text, const QString& countLine) {
  if (innermost == nullptr) {
    prompts.message(text);
    return;
  }
  for (Entry& entry : innermost->entries_) {
    if (entry.text == text) {
      ++entry.count;
      return;
    }
  }
  innermost->entries_.push_back({text, countLine, 1});
}

}  // namespace orvex
