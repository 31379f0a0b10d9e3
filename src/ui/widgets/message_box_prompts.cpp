/*
 * Implements the prompts with QMessageBox run by exec(), so each call blocks until it is answered;
 * every box is titled with the application's display name and parented to the owner only while
 * that widget exists.
 */
#include "ui/widgets/message_box_prompts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace orvex {

namespace {

// Texts are shown as plain text, so a file name or device text holding "<"
// reads exactly as given.
void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

MessageBoxPrompts::MessageBoxPrompts(QWidget* owner) : owner_(owner) {}

void MessageBoxPrompts::message(const QString& text) { ShowBox(owner_, QMessageBox::NoIcon, text); }

void MessageBoxPrompts::information(const QString& text) {
  ShowBox(owner_, QMessageBox::Information, text);
}

void MessageBoxPrompts::error(const QString& text) { ShowBox(owner_, QMessageBox::Critical, text); }

// Yes is the default button, and any answer other than Yes returns false.
bool MessageBoxPrompts::question(const QString& text) {
  QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(QMessageBox::Yes);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace orvex
