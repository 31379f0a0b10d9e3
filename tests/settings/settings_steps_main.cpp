// Runs settings operations on one INI file in one process, in the order given,
// and prints the outcome of each, one a line. Tests run it where the file
// system itself makes writes fail: as a user who may not write the folder, or
// on a file system that is full.
//
//   NAME=TEXT   writes TEXT as value NAME of the root key: "write NAME: STATUS"
//   NAME?       reads value NAME of the root key: "read NAME: STATUS[ TEXT]"
//   fill        fills the file system with a file beside the settings: "filled"
//   unfill      removes that file again: "unfilled"

#include "settings/ini_settings_backend.h"
#include "settings/settings_keys.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

const char* StatusName(orvex::SettingsBackend::Status status) {
  using Status = orvex::SettingsBackend::Status;
  switch (status) {
    case Status::Ok:
      return "Ok";
    case Status::Missing:
      return "Missing";
    case Status::KeyUnavailable:
      return "KeyUnavailable";
    case Status::WrongType:
      return "WrongType";
  }
  return "?";
}

void PrintLine(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// Writes zeros until the file system takes no more.
bool Fill(const QString& path) {
  QFile filler(path);
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray block(4096, '\0');
  while (filler.write(block) == block.size()) {
  }
  // The last pages may still take a byte or two.
  while (filler.write("\0", 1) == 1) {
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  if (arguments.isEmpty()) {
    std::fprintf(stderr, "usage: %s FILE [NAME=TEXT | NAME? | fill | unfill]...\n", argv[0]);
    return 2;
  }
  const QString file = arguments.front();
  const QString fillerPath = file + QStringLiteral(".filler");
  orvex::IniSettingsBackend backend(file);
  for (const QString& step : arguments.mid(1)) {
    if (step == u"fill") {
      PrintLine(Fill(fillerPath) ? QStringLiteral("filled") : QStringLiteral("cannot fill"));
    } else if (step == u"unfill") {
      PrintLine(QFile::remove(fillerPath) ? QStringLiteral("unfilled")
                                          : QStringLiteral("cannot unfill"));
    } else if (step.endsWith(u'?')) {
      const QString name = step.chopped(1);
      const auto read = backend.readString(orvex::RootKey, name);
      QString line =
          QStringLiteral("read %1: %2").arg(name, QLatin1String(StatusName(read.status)));
      if (!read.value.isEmpty()) line += u' ' + read.value;
      PrintLine(line);
    } else if (const qsizetype equals = step.indexOf(u'='); equals > 0) {
      const QString name = step.first(equals);
      PrintLine(QStringLiteral("write %1: %2")
                    .arg(name, QLatin1String(StatusName(backend.writeString(
                                   orvex::RootKey, name, step.sliced(equals + 1))))));
    } else {
      std::fprintf(stderr, "unknown step: %s\n", qPrintable(step));
      return 2;
    }
  }
  return 0;
}
