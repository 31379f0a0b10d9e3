/*
 * Builds the About window: a logo drawn to suit a dark or light palette, the product name, the
 * running application's version, a description and a Close button, all beside the logo at a fixed
 * size. It is centred on screen only the first time it is shown. Closing hides it rather than
 * destroying it, so each later show reuses the same window at the position it had.
 */
#include "ui/main/about_window.h"
#include "logo.h"

#include "ui/widgets/theme_colours.h"
#include "ui/widgets/window_helpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvex {

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("About"));
  // Replacing the flags leaves out the maximise button, which a fixed-size window has no use for.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  // The palette is read once, here, to choose the dark or light logo.
  picture->setPixmap(LogoPixmap(QSize(240, 84), IsDarkPalette(palette())));
  picture->setAccessibleName(QStringLiteral("Orvex logo"));

  auto* title = new QLabel(QStringLiteral("<b>Orvex controller</b>"), this);
  QFont big = title->font();
  // Sized in pixels, not points, so the title's height matches the fixed pixel layout.
  big.setPixelSize(22);
  title->setFont(big);
  auto* version =
      new QLabel(QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()), this);
  version->setObjectName(QStringLiteral("Version"));
  auto* about = new QLabel(
      QStringLiteral("Desktop client for the Orvex photovoltaic monitoring and charge-control "
                     "unit: live voltages, currents and temperatures, the digital lines, a "
                     "measurement log to save, export and print, and the unit's Wi-Fi set-up "
                     "over USB."),
      this);
  about->setWordWrap(true);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  // Enter presses Close.
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  auto* text = new QVBoxLayout;
  text->addWidget(title);
  text->addWidget(version);
  text->addSpacing(8);
  text->addWidget(about);
  text->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  text->addLayout(buttons);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 20, 20, 16);
  row->setSpacing(20);
  row->addWidget(picture, 0, Qt::AlignTop);
  row->addLayout(text, 1);
  // The window cannot be resized, so the layout must fit within kClientSize.
  setFixedSize(kClientSize);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows keep the position the window had when it was last hidden.
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The window lives as long as the program; closing only hides it.
  event->ignore();
  hide();
}

}  // namespace orvex
