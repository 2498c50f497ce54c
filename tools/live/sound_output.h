// Whether this machine can play sound where --play-sound sends it (PulseAudio), checked before a session
// starts, so that a request the machine cannot meet is refused at once instead of leaving the session silent.
#pragma once

namespace live {

// Throws toolkit::ToolError, in one line with ffmpeg's reason, when a moment of silence cannot be played.
void checkSoundOutput();

}  // namespace live
