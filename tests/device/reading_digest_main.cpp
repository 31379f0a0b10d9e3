// Prints a SHA-256 digest of every reading of every raw value of every channel,
// computed through the program's one decode path with offset texts that cover
// plain, long, tiny and failing offsets. Two builds of the client (Linux and
// Windows) compute the same readings exactly when they print the same digest.
//
//   reading_digest                  prints the digest
//   reading_digest --expect DIGEST  exits 1 unless the digest is DIGEST
#include "device/measurement_frame.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using orvex::ChannelId;
using orvex::ChannelMap;

void AddBytes(QCryptographicHash& hash, const void* data, std::size_t size) {
  hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
}

void AddText(QCryptographicHash& hash, const QString& text) {
  const std::uint32_t length = std::uint32_t(text.size());
  AddBytes(hash, &length, sizeof length);
  AddBytes(hash, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
}

QByteArray Digest() {
  // Offsets of the two thermometers, in a comma locale: the parse of the text
  // is part of what must agree.
  const struct {
    const char* temp1;
    const char* temp2;
  } offsetPairs[] = {
      {"0", "-1,5"},
      {"0,1", "-273,15"},
      {"1E-5", "12345,678901234567890123456789"},
      {"-0,000000000000000000000000000000000000000000001", "3,4028235E38"},
      {"2,50000000000000000000000000000000000000000001", "1e-4951"},
  };
  const QLocale locale(QLocale::German, QLocale::Germany);
  ChannelMap<bool> enabled;
  for (bool& flag : enabled) flag = true;

  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const auto& pair : offsetPairs) {
    ChannelMap<QString> offsetTexts;
    offsetTexts[ChannelId::Temp1] = QString::fromLatin1(pair.temp1);
    offsetTexts[ChannelId::Temp2] = QString::fromLatin1(pair.temp2);
    for (std::uint32_t raw = 0; raw <= 0xFFFF; ++raw) {
      std::array<std::uint8_t, orvex::kFrameSize> bytes{};
      for (std::size_t field = 0; field < orvex::kChannelCount; ++field) {
        bytes[2 * field] = std::uint8_t(raw >> 8);
        bytes[2 * field + 1] = std::uint8_t(raw & 0xFF);
      }
      const orvex::FrameReadings frame =
          orvex::ComputeFrame(bytes, enabled, offsetTexts, 1, locale);
      for (const auto& offset : frame.offsets) {
        unsigned char bits[10] = {};
        if (offset) std::memcpy(bits, &*offset, sizeof bits);
        AddBytes(hash, bits, sizeof bits);
      }
      for (const auto& reading : frame.readings) {
        const std::uint8_t present = reading ? 1 : 0;
        AddBytes(hash, &present, sizeof present);
        if (!reading) continue;
        AddBytes(hash, &reading->value, sizeof reading->value);
        AddBytes(hash, &reading->position, sizeof reading->position);
        AddText(hash, reading->text);
      }
      AddText(hash, frame.error);
    }
  }
  return hash.result().toHex();
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray digest = Digest();
  if (argc == 3 && std::strcmp(argv[1], "--expect") == 0) {
    const bool same = digest == QByteArray(argv[2]);
    std::printf("readings digest %s, expected %s: %s\n", digest.constData(), argv[2],
                same ? "equal" : "DIFFERENT");
    return same ? 0 : 1;
  }
  std::printf("%s\n", digest.constData());
  return 0;
}
