#include "tools/live/sound_output.h"

#include "toolkit/subprocess.h"
#include "toolkit/tool_error.h"

namespace live {

void checkSoundOutput() {
    toolkit::Subprocess player({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                "anullsrc=r=44100:cl=stereo", "-t", "0.05", "-f", "pulse", "morvanith-live"},
                               toolkit::Subprocess::Stream::Null, toolkit::Subprocess::Stream::Null);
    if (player.wait() != 0) {
        // ffmpeg's first line names the cause (no server, access denied); the last only that it gave up.
        const std::string text = player.errorText();
        std::string reason = text.substr(0, text.find('\n'));
        if (const size_t tag = reason.find("] "); reason.rfind('[', 0) == 0 && tag != std::string::npos)
            reason = reason.substr(tag + 2);
        throw toolkit::ToolError("--play-sound: cannot play sound here" + (reason.empty() ? "" : ": " + reason));
    }
}

}  // namespace live
