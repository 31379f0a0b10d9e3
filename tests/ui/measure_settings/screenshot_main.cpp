// Renders the measurement settings dialog as it looks after a first start, over
// a throw-away settings file, into the PNG file named on the command line.
#include "core/guard.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"
#include "ui/measure_settings/measure_settings_dialog.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }

  QTemporaryDir dir;
  orvex::test::FakePrompts prompts;
  orvex::SettingsStore store(
      std::make_unique<orvex::IniSettingsBackend>(dir.filePath(QStringLiteral("orvex.ini"))),
      prompts);
  store.RunFirstRunStep();

  orvex::TMsrSetings dialog(store, prompts);
  orvex::RunGuarded(prompts, [&dialog] { dialog.FormCreate(); });
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
  for (const auto& box : prompts.boxes) std::fprintf(stderr, "%s\n", qPrintable(box.text));
  return dialog.grab().save(QString::fromLocal8Bit(argv[1])) && prompts.boxes.empty() ? 0 : 1;
}
