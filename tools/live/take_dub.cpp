#include "tools/live/take_dub.h"

#include "toolkit/codec_table.h"
#include "toolkit/encoded_video_check.h"
#include "toolkit/encoder_formats.h"
#include "toolkit/subprocess.h"
#include "toolkit/tool_error.h"

namespace live {

std::vector<std::string> dubCommand(const std::string& videoPath, SoundFormat format, const std::string& extension,
                                    const std::string& outputPath) {
    const toolkit::ContainerInfo* container = toolkit::containerNamed(extension);
    if (!container || container->pipeOnly()) container = toolkit::containerNamed("mp4");
    std::vector<std::string> command = {
        "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "file:" + videoPath,
        "-f", "f32le", "-ar", std::to_string(format.rate), "-ac", std::to_string(format.channels), "-i", "pipe:0",
        "-map", "0:v:0", "-c:v", "copy", "-map", "1:a:0"};
    // Raw samples are never what a container wants: the sound is always encoded, as the render tool would.
    const std::vector<std::string> sound = toolkit::soundArguments(container->muxer, "");
    command.insert(command.end(), sound.begin(), sound.end());
    // The take is whole now: its index can go at the front, where players look first.
    if (container->layout == toolkit::ContainerLayout::QuickTime)
        command.insert(command.end(), {"-movflags", "+faststart"});
    command.insert(command.end(), {"-f", container->muxer, "file:" + outputPath});
    return command;
}

void dubTake(const std::string& videoPath, int64_t frames, double seconds, TakeSound& sound,
             const std::string& outputPath, const std::string& shownPath) {
    toolkit::Subprocess ffmpeg(dubCommand(videoPath, sound.format(), toolkit::lowerExtension(shownPath), outputPath),
                               toolkit::Subprocess::Stream::Pipe, toolkit::Subprocess::Stream::Null);
    std::string problem;
    try {
        sound.write(seconds, [&ffmpeg](const float* samples, size_t count) {
            return ffmpeg.writeFully(samples, count * sizeof(float));
        });
    } catch (const std::exception& failure) {
        problem = failure.what();
    }
    ffmpeg.closeInput();
    const int status = ffmpeg.wait();
    // ffmpeg runs with "-v error": anything it printed is a failure, whatever its exit status says.
    const std::string reason = ffmpeg.lastErrorLine();
    if (!reason.empty()) throw toolkit::ToolError(reason);
    if (!problem.empty()) throw toolkit::ToolError(problem);
    if (status != 0) throw toolkit::ToolError("ffmpeg exited with status " + std::to_string(status));
    toolkit::checkWholeVideo(outputPath, shownPath, frames);
}

}  // namespace live
