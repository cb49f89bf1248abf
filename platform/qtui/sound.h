// The bell of the Qt host: how a sound file is played.
//
// A chosen file is played through Qt Multimedia (QSoundEffect) when the build has it
// and the machine has an audio output; with neither, the system beep stands in, so the
// user still hears a warning. A file whose samples are all silent (the "Silence"
// warning sound) is never replaced by the beep: it stays silent. A missing file gives
// the system beep, as no file does; so does a file the audio output cannot play (the
// sound effect reports an error).
#pragma once

#include <QString>

namespace qtui {

enum class BellPlan {
  kSystemBeep,  // QApplication::beep()
  kPlayFile,    // the file through the audio output
  kSilent,      // nothing
};

// Whether the WAV file at `path` holds only silence (PCM samples at their zero level;
// a file with no samples counts as silent). False for a file that cannot be read or is
// no PCM WAV file.
bool silent_wav(const QString& path);

// What ringing the bell with `sound` ("" the system's own) does, given whether an
// audio output can play files.
BellPlan bell_plan(const QString& sound, bool can_play_files);

// Whether this build and machine can play sound files (Qt Multimedia and at least one
// audio output).
bool can_play_files();

}  // namespace qtui
