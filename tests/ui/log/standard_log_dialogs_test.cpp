#include "ui/log/standard_log_dialogs.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPromise>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace orvex {
namespace {

// Work that reports progress until `done` is released or it is cancelled.
QFuture<int> WorkUntil(QSemaphore& done) {
  return QtConcurrent::run([&done](QPromise<int>& promise) {
    promise.setProgressRange(0, 1000);
    for (int step = 0; !promise.isCanceled() && !done.tryAcquire(1, 10); ++step) {
      promise.setProgressValue(step % 1000);
    }
    promise.addResult(1);
  });
}

// The work ends only after five timer ticks: it cannot end unless the event
// loop runs while the dialogs wait.
TEST(StandardLogDialogsTest, WaitingForWorkKeepsTheEventLoopRunning) {
  QWidget owner;
  owner.show();
  StandardLogDialogs dialogs(&owner);
  QSemaphore done;
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks, &done] {
    if (++ticks == 5) done.release();
  });
  timer.start(20);
  const QFuture<int> work = WorkUntil(done);
  dialogs.waitFor(QFuture<void>(work), "Saving big.log");
  EXPECT_TRUE(work.isFinished());
  EXPECT_FALSE(work.isCanceled());
  EXPECT_GE(ticks, 5);
}

TEST(StandardLogDialogsTest, TheProgressDialogCancelsTheLoad) {
  QWidget owner;
  owner.show();
  StandardLogDialogs dialogs(&owner);
  bool shown = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&owner, &shown] {
    for (QProgressDialog* progress : owner.findChildren<QProgressDialog*>()) {
      if (progress->isVisible()) {
        shown = true;
        EXPECT_EQ(progress->labelText(), "Opening big.log");
        EXPECT_TRUE(progress->isModal());
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
    }
  });
  user.start(50);
  // Never released: only the dialog's Cancel ends the work.
  QSemaphore never;
  const QFuture<int> load = WorkUntil(never);
  dialogs.waitFor(QFuture<void>(load), "Opening big.log");
  EXPECT_TRUE(shown) << "long work shows its progress";
  EXPECT_TRUE(load.isCanceled());
}

}  // namespace
}  // namespace orvex
