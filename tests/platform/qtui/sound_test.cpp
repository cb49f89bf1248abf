// The bell's choice of what to play: a chosen file through the audio output, the
// system beep without one (or without a file), and nothing for a silent file.
#include "platform/qtui/sound.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

namespace {

// A mono PCM WAV file with `samples` (8-bit when `bits` is 8, else 16-bit).
QString write_wav(const QTemporaryDir& dir, const char* name, int bits,
                  const std::vector<int>& samples) {
  QByteArray data;
  for (int s : samples) {
    // 8-bit WAV samples are unsigned around 128, so silence is the byte 128 and -90 becomes 38.
    // 16-bit samples are signed, low byte first: 1200 is 0x04B0 and is stored as B0 04.
    if (bits == 8) {
      data.append(static_cast<char>(s + 128));
    } else {
      data.append(static_cast<char>(s & 0xff));
      data.append(static_cast<char>((s >> 8) & 0xff));
    }
  }
  auto le32 = [](uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
  };
  auto le16 = [](uint16_t v) {
    return QByteArray(1, static_cast<char>(v & 0xff)) + QByteArray(1, static_cast<char>(v >> 8));
  };
  const uint16_t block = static_cast<uint16_t>(bits / 8);
  // Format 1 is PCM, followed by one channel, 8000 samples a second, bytes a second, bytes per
  // sample and bits. Together these are the 16 bytes announced in the chunk's length.
  QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(8000u * block) + le16(block) +
                   le16(static_cast<uint16_t>(bits));
  QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt + "data" +
                    le32(static_cast<uint32_t>(data.size())) + data;
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  // The RIFF length leaves out its own eight-byte header. Four 16-bit samples give 4 + 8 + 16 + 8
  // + 8 = 44.
  f.write("RIFF" + le32(static_cast<uint32_t>(body.size())) + body);
  // The file closes as `f` goes out of scope, so its content is on disk for the caller.
  return path;
}

TEST(SoundTest, TheBellPlaysTheChosenFileBeepsWithoutAnOutputAndKeepsSilenceSilent) {
  QTemporaryDir dir;
  const QString whoops = write_wav(dir, "whoops.wav", 16, {0, 1200, -1200, 800});
  const QString silence = write_wav(dir, "silence.wav", 16, {0, 0, 0, 0});
  const QString silence8 = write_wav(dir, "silence8.wav", 8, {0, 0, 0});
  const QString beep8 = write_wav(dir, "beep8.wav", 8, {0, 90, -90});
  QFile junk(dir.filePath(QStringLiteral("junk.wav")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a wave file");
  junk.close();

  using qtui::BellPlan;
  // Silence is decided before the output is considered: a silent file stays silent even without an
  // output, where other files fall back to the beep. An unreadable file does not count as silent,
  // so it is still handed to the output.
  const struct {
    QString sound;
    bool output;
    BellPlan plan;
  } cases[] = {
      {QString(), true, BellPlan::kSystemBeep},
      {dir.filePath(QStringLiteral("missing.wav")), true, BellPlan::kSystemBeep},
      {whoops, true, BellPlan::kPlayFile},
      {whoops, false, BellPlan::kSystemBeep},
      {beep8, true, BellPlan::kPlayFile},
      {silence, true, BellPlan::kSilent},
      {silence, false, BellPlan::kSilent},
      {silence8, false, BellPlan::kSilent},
      {junk.fileName(), true, BellPlan::kPlayFile},
      {junk.fileName(), false, BellPlan::kSystemBeep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qtui::bell_plan(c.sound, c.output), c.plan)
        << c.sound.toStdString() << " output " << c.output;
  }
  EXPECT_FALSE(qtui::silent_wav(junk.fileName()));
}

}  // namespace
