#pragma once

#include <QString>

namespace orvex::test {

// The system's reasons for failed file operations as Qt words them: the C
// library's texts on POSIX systems, Qt's own for the Windows error codes.
#ifdef _WIN32
inline const QString kNoSuchFileText = QStringLiteral("File not found.");
inline const QString kNoSuchFolderText = QStringLiteral("Path not found.");
#else
inline const QString kNoSuchFileText = QStringLiteral("No such file or directory");
inline const QString kNoSuchFolderText = QStringLiteral("No such file or directory");
#endif

// A reason as the error box shows it: with a full stop, unless it has one.
inline QString InErrorBox(const QString& reason) {
  return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

}  // namespace orvex::test
