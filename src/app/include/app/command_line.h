#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace orvex {

// What the command line asks of a start. With no options the program starts
// with the user's own settings, as it does when started from the desktop.
struct StartOptions {
  // The folder that holds the settings file; empty for the user's own settings.
  QString settingsFolder;
};

// A command line answered without starting the program: the help, the version
// or what is wrong with the command line.
struct StartAnswer {
  int exitStatus = 0;  // 0: the text goes to standard output, otherwise to standard error
  QString text;        // ends with a line break
};

// Parses the client's command line (arguments[0] is the program), after
// QApplication has taken the options of its own (-platform, -style, ...).
// --help and --version are answered before anything else is checked. The
// help and version texts name the application as QCoreApplication knows it.
std::variant<StartOptions, StartAnswer> ParseStartOptions(const QStringList& arguments);

// Whether the arguments ask for --help or --version. Those are answered without
// a window system, so this is asked before QApplication exists and before it
// has removed its own options: a single dash starts a long option here, so
// "-reverse" is not read as -r -e -v.
bool AsksForHelpOrVersion(const QStringList& arguments);

}  // namespace orvex
