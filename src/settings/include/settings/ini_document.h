#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <optional>

namespace orvex {

// The text of an INI settings file in the form QSettings (IniFormat, Qt 6, on
// platforms other than Windows) reads and writes, so that a file moves freely
// between the two: UTF-8, "[section]" headers and "key=value" lines, keys and
// sections escaped with "%XX" and "%UXXXX", values escaped and quoted as
// QSettings does, sections and keys in QString order.
//
// A key is "section/name" as QSettings sees it: the part before the first "/"
// is the section, a key without "/" lives in [General]. Values are read the way
// QSettings reads them (a string, a list for "a, b", "@ByteArray(...)" and the
// other "@" forms). Values this class did not write keep their text as it
// stands in the file.
//
// Pure: it reads and writes text, never a file.
class IniDocument {
 public:
  // The document in `text`. Anything QSettings skips (comments, lines without
  // "=", a header without "]" ends at the line's end) is skipped here too.
  static IniDocument Parse(QByteArrayView text);

  // Every key, in QString order.
  QStringList keys() const;
  // The value of `key` as QSettings would hand it over; nothing when missing.
  std::optional<QVariant> value(const QString& key) const;
  // Stores `text` as the string value of `key`, replacing any value there.
  void setString(const QString& key, const QString& text);

  // The file text, as QSettings would write these values.
  QByteArray text() const;

 private:
  // The value's text as it stands after "=", by key.
  std::map<QString, QByteArray> values_;
};

}  // namespace orvex
