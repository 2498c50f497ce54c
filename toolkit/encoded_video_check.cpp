#include "toolkit/encoded_video_check.h"

#include "toolkit/tool_error.h"
#include "toolkit/subprocess.h"

#include <cstdlib>

namespace toolkit {

void checkWholeVideo(const std::string& stagedPath, const std::string& shownPath, int64_t framesSent) {
    // Packets, not decoded frames: every codec the tool writes puts one frame in one packet, and counting them
    // reads the file without decoding it.
    int status = 0;
    std::string problems;
    const std::string count = runAndCapture(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
         "stream=nb_read_packets", "-of", "csv=p=0", "file:" + stagedPath},
        status, &problems);
    const long long packets = std::atoll(count.c_str());
    if (status != 0 || !problems.empty() || packets < framesSent) {
        std::string reason = problems.empty() ? "" : ": " + problems.substr(0, problems.find('\n'));
        throw ToolError("cannot write '" + shownPath + "': the finished file holds " + std::to_string(packets) +
                          " of the " + std::to_string(framesSent) + " frames" + reason +
                          " (is the disk full?); no output was changed");
    }
}

}  // namespace toolkit
