/*
 * Records a live take to a video or a numbered PNG sequence staged in outputs_. offer() turns the
 * session clock into a count of due frames and pushes the picture that many times into a bounded
 * queue of four. run(), on its own thread, writes each frame to the sink. finish() closes the
 * queue, joins, and then either commits the take or keeps what was written whole. A write failure
 * sets error_ under mutex_ and abandons the queue, so offer() stops pushing. Wanted sound is made
 * beside the staged video and dubbed under the pictures after the sink finishes, and a sound
 * failure never costs the pictures.
 */
#include "tools/live/recorder.h"

#include "toolkit/codec_table.h"
#include "toolkit/codec_texts.h"
#include "toolkit/png_outputs.h"
#include "toolkit/tool_error.h"
#include "toolkit/video_encoder.h"
#include "tools/live/kept_take.h"
#include "tools/live/take_dub.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace live {
void checkRecordingName(const std::string& path) {
    const std::string extension = toolkit::lowerExtension(path);
    // A video is any extension the render tool has a default codec for.
    const bool video = toolkit::defaultCodecFor(extension).has_value();
    // A .png without a frame number field is refused, since one file cannot hold a take.
    const bool sequence = extension == "png" && toolkit::isSequencePattern(path);
    if (!video && !sequence)
        throw toolkit::ToolError("cannot record to '" + path + "': use " + toolkit::videoExtensionsText() +
                                  ", or a numbered .png sequence such as frames/f_%05d.png");
    const std::string folder = toolkit::folderOf(path);
    // Checked before any frame, so an unwritable folder fails the take at once.
    if (access(folder.c_str(), W_OK) != 0)
        throw toolkit::ToolError("cannot record to '" + path + "': folder '" + folder + "' is not writable");
}

std::unique_ptr<toolkit::FrameSink> makeRecordingSink(const std::string& path, int width, int height,
                                                     toolkit::Rational rate, toolkit::StagedOutputs& outputs) {
    checkRecordingName(path);
    const std::string extension = toolkit::lowerExtension(path);
    if (const std::optional<toolkit::Codec> codec = toolkit::defaultCodecFor(extension)) {
        toolkit::VideoEncoding encoding;
        encoding.path = path;
        encoding.codec = *codec;
        encoding.width = width;
        encoding.height = height;
        encoding.frameRate = rate;
        // Live: the encoder must keep up with the window on the same cores.
        encoding.settings.preset = "veryfast";
        // A take cannot be played again: when the disk fills up, what was written must still play.
        encoding.playableWhenCut = true;
        return std::make_unique<toolkit::VideoEncoder>(encoding, outputs);
    }
    // Only a numbered .png sequence gets here, because the check above passed.
    return std::make_unique<toolkit::PngSequence>(outputs, path, width, height);
}

int64_t framesDue(double seconds, toolkit::Rational rate) {
    if (seconds < 0.0 || !rate.valid()) return 0;
    // A hair of tolerance so that a frame exactly on its time counts despite rounding.
    return static_cast<int64_t>(std::floor(seconds * rate.value() + 1e-6)) + 1;
}

Recorder::Recorder(const std::string& path, int width, int height, toolkit::Rational rate,
                   const TakeSoundMaker& makeSound, double start)
    : path_(path), rate_(rate), sink_(makeRecordingSink(path, width, height, rate, outputs_)),
      soundWanted_(static_cast<bool>(makeSound)) {
    // Only a video sink takes sound; addSound() gives a PNG sequence its note instead.
    if (const auto* video = dynamic_cast<const toolkit::VideoEncoder*>(sink_.get()); video && makeSound) {
        // A sound that cannot be kept costs the take its sound, never its pictures.
        try {
            sound_ = makeSound(video->stagedPath() + ".sound", start);
        } catch (const std::exception& failure) {
            soundProblem_ = failure.what();
        }
    }
    // Started last, once the sink exists, because run() writes into it.
    thread_ = std::thread([this] { run(); });
}

Recorder::~Recorder() {
    // Abandoning rather than closing drops the queued frames instead of writing them.
    queue_.abandon();
    if (thread_.joinable()) thread_.join();
    // The sink goes without finish() and the staged files with the outputs: nothing is left behind.
    sink_.reset();
}

void Recorder::run() {
    int64_t index = 0;
    while (std::optional<std::vector<uint8_t>> frame = queue_.pop()) {
        try {
            sink_->write(index++, *frame);
            ++written_;
        } catch (const std::exception& failure) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = failure.what();
            // Abandoning makes offer()'s push fail, so no further frames are queued after the
            // first failure.
            queue_.abandon();
        }
    }
}

void Recorder::offer(double seconds, const std::vector<uint8_t>& rgba) {
    const int64_t due = framesDue(seconds, rate_);
    // A slow window repeats its picture to fill the gap, and a fast one pushes nothing until a
    // frame is due. For example, with queued_ at 1, offer(0.1) at 30 fps pushes three copies.
    while (queued_ < due) {
        if (!queue_.push(rgba)) return;
        ++queued_;
    }
}

void Recorder::finish() {
    // A second call returns without throwing again.
    if (finished_) return;
    finished_ = true;
    // Closing, not abandoning, lets the thread write every queued frame before the join.
    queue_.close();
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Each written PNG is a whole file, so they are committed before the error is reported.
        if (error_ && toolkit::isSequencePattern(path_) && written_ > 0) {
            outputs_.commit();
            throw toolkit::ToolError("recording '" + path_ + "' stopped: " + *error_ + "; the " +
                                      std::to_string(written_) + " frames before it are kept");
        }
        if (error_) {
            const auto* video = dynamic_cast<const toolkit::VideoEncoder*>(sink_.get());
            // keepPartOfVideo() always throws; without frames nothing is committed, and the staged
            // files go with the outputs.
            if (video && written_ > 0) keepPartOfVideo(video->stagedPath());
            throw toolkit::ToolError("recording '" + path_ + "' failed: " + *error_);
        }
    }
    if (written_ == 0) throw toolkit::ToolError("recording '" + path_ + "' has no frames");
    // The sink must finish first, because the dub reads the finished staged video; the commit
    // comes last.
    sink_->finish();
    addSound();
    outputs_.commit();
}

void Recorder::addSound() {
    if (!soundWanted_) return;
    const auto* video = dynamic_cast<const toolkit::VideoEncoder*>(sink_.get());
    if (!video) {
        soundNote_ = "without sound: a PNG sequence carries none";
        return;
    }
    if (!sound_) {
        soundNote_ = "without sound: " + soundProblem_;
        soundLost_ = true;
        return;
    }
    const std::string dubbed = video->stagedPath() + ".with-sound";
    try {
        // For example, 90 frames at 30 fps give 3.0 s of sound.
        const double seconds = static_cast<double>(written_) / rate_.value();
        dubTake(video->stagedPath(), written_, seconds, *sound_, dubbed, path_);
        // The dubbed file takes the staged name, so commit() publishes the version with sound.
        if (std::rename(dubbed.c_str(), video->stagedPath().c_str()) != 0)
            throw toolkit::ToolError(std::strerror(errno));
        soundNote_ = "with sound";
    } catch (const std::exception& failure) {
        // The pictures are whole and kept: a take is never lost for its sound.
        std::remove(dubbed.c_str());
        soundNote_ = std::string("without sound: ") + failure.what();
        soundLost_ = true;
    }
    sound_.reset();
}

void Recorder::keepPartOfVideo(const std::string& stagedPath) {
    const toolkit::ContainerInfo* container = toolkit::containerNamed(toolkit::lowerExtension(path_));
    // A QuickTime layout is kept as QuickTime, and any other container as Matroska.
    const bool quickTime = container && container->layout == toolkit::ContainerLayout::QuickTime;
    const KeptTake kept = keepPlayablePart(stagedPath, quickTime ? TakeContainer::QuickTime : TakeContainer::Matroska,
                                           rate_.value());
    // Nothing is committed here, so the staged file is removed with the outputs.
    if (kept.frames == 0)
        throw toolkit::ToolError("recording '" + path_ + "' failed: " + *error_ +
                                  "; nothing of it plays, so no file is left");
    // Committed before throwing, so the playable part stays where the take was named.
    outputs_.commit();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", kept.seconds);
    throw toolkit::ToolError("recording '" + path_ + "' stopped: " + *error_ + "; the " +
                              std::to_string(kept.frames) + " frames (" + seconds +
                              " s) before it are kept");
}

bool Recorder::failed() {
    // error_ is set on the encoding thread, hence the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return error_.has_value();
}

}  // namespace live
