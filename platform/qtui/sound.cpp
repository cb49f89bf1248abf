#include "platform/qtui/sound.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

#if defined(INV_HAVE_QT_MULTIMEDIA)
#include <QAudioDevice>
#include <QMediaDevices>
#endif

namespace qtui {

namespace {

// RIFF WAV layout: "RIFF" size "WAVE", then chunks of (4-byte id, 4-byte little-endian
// size, data, a pad byte when the size is odd). The "fmt " chunk gives the format tag
// at offset 0 (1 = PCM) and the bits per sample at offset 14.
constexpr qsizetype kRiffHeader = 12;
constexpr qsizetype kChunkHeader = 8;
constexpr uint16_t kPcm = 1;

uint32_t le32(const QByteArray& b, qsizetype at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t le16(const QByteArray& b, qsizetype at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

bool silent_wav(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray b = file.readAll();
  if (b.size() < kRiffHeader || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return false;
  int bits = 0;
  for (qsizetype at = kRiffHeader; at + kChunkHeader <= b.size();) {
    const QByteArray id = b.mid(at, 4);
    const qsizetype size = le32(b, at + 4);
    const qsizetype body = at + kChunkHeader;
    if (size < 0 || body + size > b.size()) return false;
    if (id == "fmt ") {
      if (size < 16 || le16(b, body) != kPcm) return false;
      bits = le16(b, body + 14);
    } else if (id == "data") {
      if (bits == 0) return false;
      // 8-bit samples are unsigned around 128; wider ones signed around 0.
      const char zero = bits == 8 ? static_cast<char>(0x80) : 0;
      for (qsizetype i = body; i < body + size; ++i) {
        if (bits == 8 ? b[i] != zero : b[i] != 0) return false;
      }
      return true;
    }
    at = body + size + (size % 2);
  }
  return false;
}

BellPlan bell_plan(const QString& sound, bool can_play) {
  if (sound.isEmpty() || !QFileInfo::exists(sound)) return BellPlan::kSystemBeep;
  if (silent_wav(sound)) return BellPlan::kSilent;
  return can_play ? BellPlan::kPlayFile : BellPlan::kSystemBeep;
}

bool can_play_files() {
#if defined(INV_HAVE_QT_MULTIMEDIA)
  return !QMediaDevices::audioOutputs().isEmpty();
#else
  return false;
#endif
}

}  // namespace qtui
