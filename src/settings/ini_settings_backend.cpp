#include "settings/ini_settings_backend.h"

#include "settings/ini_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>

#include <optional>
#include <utility>

namespace orvex {

namespace {

const QString IntegerPrefix = QStringLiteral("dword:");
const QString StringPrefix = QStringLiteral("sz:");

// QSettings reads "/" and "\" as level separators. Escaping them, and "%" itself,
// maps every text to a distinct single level; the empty text becomes a lone "%",
// which no other text can give.
QString EscapeLevel(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("%");
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'%') {
      escaped += u"%25";
    } else if (c == u'/') {
      escaped += u"%2F";
    } else if (c == u'\\') {
      escaped += u"%5C";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The section of a key path: its levels escaped and joined by "\" again. Empty
// levels are dropped, as the registry ignores a leading or doubled "\". Empty for
// a path without levels.
QString SectionOf(const QString& keyPath) {
  QStringList levels = keyPath.split(u'\\', Qt::SkipEmptyParts);
  for (QString& level : levels) level = EscapeLevel(level);
  return levels.join(u'\\');
}

// Every value lives one level below its section, so a value's QSettings key is never
// the prefix of another one.
QString SettingsKeyOf(const QString& section, const QString& name) {
  return section + u'/' + EscapeLevel(name);
}

QString StoredFormOfString(const QString& text) {
  if (text.startsWith(IntegerPrefix) || text.startsWith(StringPrefix)) return StringPrefix + text;
  return text;
}

QString StoredFormOfInteger(int value) { return IntegerPrefix + QString::number(value); }

struct StoredValue {
  enum class Type { String, Integer, Other };
  Type type = Type::Other;
  QString text;
  int number = 0;
};

// A value read back from the file. Anything QSettings does not hand over as one
// string (a hand-written list "a,b", "@ByteArray(...)") is of another type.
StoredValue Decode(const QVariant& stored) {
  if (stored.typeId() != QMetaType::QString) return {};
  const QString text = stored.toString();
  if (text.startsWith(StringPrefix)) {
    return {StoredValue::Type::String, text.mid(StringPrefix.size()), 0};
  }
  if (text.startsWith(IntegerPrefix)) {
    const QString digits = text.mid(IntegerPrefix.size());
    bool ok = false;
    const int number = digits.toInt(&ok, 10);
    // Only the form written here counts: no blanks, no "+", no leading zeros.
    if (!ok || QString::number(number) != digits) return {};
    return {StoredValue::Type::Integer, {}, number};
  }
  return {StoredValue::Type::String, text, 0};
}

// Opening a key opens the file for reading and writing, creating its folder when
// missing; a file that does not exist yet is an empty store, if one can be made.
bool CanOpen(const QString& filePath) {
  const QFileInfo info(filePath);
  if (info.exists()) {
    QFile file(filePath);
    return file.open(QIODevice::ReadWrite);
  }
  if (!QDir().mkpath(info.absolutePath())) return false;
  QTemporaryFile probe(filePath);
  return probe.open();
}

// What the file holds; nothing when it cannot be read. A missing file is empty.
std::optional<IniDocument> Load(const QString& filePath) {
  QFile file(filePath);
  if (!file.exists()) return IniDocument();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return IniDocument::Parse(text);
}

// How long a write waits for another writer of the file (another instance of
// the program) to finish.
constexpr int kLockWaitMs = 5000;

}  // namespace

IniSettingsBackend::IniSettingsBackend(QString filePath) : filePath_(std::move(filePath)) {}

SettingsBackend::Result<QVariant> IniSettingsBackend::readStored(const QString& key,
                                                                 const QString& name) {
  const QString section = SectionOf(key);
  if (section.isEmpty() || !CanOpen(filePath_)) return {Status::KeyUnavailable, {}};
  const std::optional<IniDocument> document = Load(filePath_);
  if (!document) return {Status::KeyUnavailable, {}};
  std::optional<QVariant> value = document->value(SettingsKeyOf(section, name));
  if (!value) return {Status::Missing, {}};
  return {Status::Ok, std::move(*value)};
}

SettingsBackend::Status IniSettingsBackend::writeStored(const QString& key, const QString& name,
                                                        const QString& stored) {
  const QString section = SectionOf(key);
  if (section.isEmpty() || !CanOpen(filePath_)) return Status::KeyUnavailable;
  // The lock QSettings takes for the same file, so that writers in other
  // processes do not lose each other's values.
  QLockFile lock(filePath_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) return Status::KeyUnavailable;
  std::optional<IniDocument> document = Load(filePath_);
  if (!document) return Status::KeyUnavailable;
  document->setString(SettingsKeyOf(section, name), stored);

  // The new text goes to a file of its own that replaces the old one only when
  // it is whole: a write that fails changes nothing, on disk or in memory.
  const bool created = !QFileInfo::exists(filePath_);
  QSaveFile file(filePath_);
  file.setDirectWriteFallback(false);
  const QByteArray text = document->text();
  // Unbuffered, so that a write cut short by a full disk shows in its count:
  // QSaveFile would commit a file cut short in its last flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size() ||
      !file.commit()) {
    return Status::KeyUnavailable;
  }
  if (created) {
    QFile::setPermissions(filePath_, QFile::permissions(filePath_) | QFileDevice::ReadOwner |
                                         QFileDevice::WriteOwner);
  }
  return Status::Ok;
}

SettingsBackend::Result<QString> IniSettingsBackend::readString(const QString& key,
                                                                const QString& name) {
  const Result<QVariant> stored = readStored(key, name);
  if (stored.status != Status::Ok) return {stored.status, {}};
  StoredValue value = Decode(stored.value);
  if (value.type != StoredValue::Type::String) return {Status::WrongType, {}};
  return {Status::Ok, std::move(value.text)};
}

SettingsBackend::Status IniSettingsBackend::writeString(const QString& key, const QString& name,
                                                        const QString& text) {
  return writeStored(key, name, StoredFormOfString(text));
}

SettingsBackend::Result<int> IniSettingsBackend::readInteger(const QString& key,
                                                             const QString& name) {
  const Result<QVariant> stored = readStored(key, name);
  if (stored.status != Status::Ok) return {stored.status, 0};
  const StoredValue value = Decode(stored.value);
  if (value.type != StoredValue::Type::Integer) return {Status::WrongType, 0};
  return {Status::Ok, value.number};
}

SettingsBackend::Status IniSettingsBackend::writeInteger(const QString& key, const QString& name,
                                                         int value) {
  return writeStored(key, name, StoredFormOfInteger(value));
}

SettingsBackend::Status IniSettingsBackend::openKey(const QString& key) {
  if (SectionOf(key).isEmpty()) return Status::KeyUnavailable;
  return CanOpen(filePath_) ? Status::Ok : Status::KeyUnavailable;
}

}  // namespace orvex
