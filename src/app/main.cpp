// Program entry: the application object, then the program's objects and windows
// in their fixed order (see Application), then the message loop until the main
// window closes. Without options on its command line the program starts as it
// does from the desktop; see --help for the options.
#include "app/application.h"
#include "app/command_line.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <variant>

namespace {

// The application data folder follows from these names: orvex/orvex-controller
// below the user's data folder ($XDG_DATA_HOME or ~/.local/share; %APPDATA% on
// Windows).
void NameTheProgram() {
  QCoreApplication::setOrganizationName(QStringLiteral("orvex"));
  QCoreApplication::setApplicationName(QStringLiteral("orvex-controller"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVEX_VERSION));
}

int Answer(const orvex::StartAnswer& answer) {
  std::fputs(answer.text.toLocal8Bit().constData(), answer.exitStatus == 0 ? stdout : stderr);
  return answer.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer in a terminal without a display too: no
  // window system is started for them.
  QStringList rawArguments;
  for (int i = 0; i < argc; ++i) rawArguments.append(QString::fromLocal8Bit(argv[i]));
  if (orvex::AsksForHelpOrVersion(rawArguments)) {
    QCoreApplication textOnly(argc, argv);
    NameTheProgram();
    return Answer(std::get<orvex::StartAnswer>(orvex::ParseStartOptions(rawArguments)));
  }

  QApplication app(argc, argv);
  // Qt switched the C library to the user's locale; numbers handled by the C
  // library stay in the C locale, user-facing ones go through QLocale.
  std::setlocale(LC_NUMERIC, "C");
  NameTheProgram();
  const auto start = orvex::ParseStartOptions(QApplication::arguments());
  if (const auto* answer = std::get_if<orvex::StartAnswer>(&start)) return Answer(*answer);

  // The desktop entry's name and icon, also when started from a build folder.
  QGuiApplication::setDesktopFileName(QStringLiteral("orvex-controller"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvex/orvex-controller.svg")));
  // Closing the main window ends the program, whatever else is open.
  QApplication::setQuitOnLastWindowClosed(false);

  orvex::Application::Services services;
  services.historyPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/history.sqlite3");
  services.settingsFolder = std::get<orvex::StartOptions>(start).settingsFolder;
  orvex::Application program(std::move(services));
  QObject::connect(program.mainWindow(), &orvex::TMain::closed, &app, &QApplication::quit);
  program.mainWindow()->show();
  return QApplication::exec();
}
