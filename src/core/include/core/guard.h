#pragma once

#include "core/action_reports.h"
#include "core/error.h"
#include "core/prompts.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <type_traits>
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

// Connects `signal` of `sender` to a handler that runs through the guard, the
// one way an event reaches a handler that may raise an error. The handler takes
// no arguments: a member function of `receiver`, or a callable that runs while
// `receiver` lives. Does not take ownership of `prompts`, which must outlive
// the connection.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                       Prompts& prompts, Handler handler) {
  return QObject::connect(sender, signal, receiver, [receiver, &prompts, handler] {
    RunGuarded(prompts, [&] {
      if constexpr (std::is_member_function_pointer_v<Handler>) {
        (receiver->*handler)();
      } else {
        (void)receiver;
        handler();
      }
    });
  });
}

}  // namespace orvex
