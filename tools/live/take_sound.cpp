/*
 * Builds a take's sound and hands it to a SoundWriter in chunks, padded with silence to exactly
 * the requested length. A video's sound is rebuilt after the take: heardSegments turns the pass
 * start times that SoundPasses recorded into stretches of file sound and silence, and
 * VideoTakeSound decodes each stretch with an ffmpeg subprocess into 48 kHz stereo floats. A sound
 * input is appended live to a SoundTape file by the input's thread, and TapedTakeSound closes the
 * tape and reads the file back.
 */
#include "tools/live/take_sound.h"

#include "toolkit/media_probe.h"
#include "toolkit/subprocess.h"
#include "toolkit/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace live {
namespace {

// decodeCommand asks ffmpeg for this rate and channel count, so decoded samples always arrive in
// this format.
constexpr SoundFormat kVideoSoundFormat{48000, 2};
// Samples handed over at a time.
constexpr size_t kChunk = 8192;
// A pass heard from the file's start is decoded once and kept when it is no longer than this (about 87 s at
// 48 kHz stereo): a take over many passes of a short loop then costs one decoding, not one a pass.
constexpr size_t kKeptSamples = size_t{8} << 20;

// Rounds to the nearest sample frame: 1.5 s at 48000 Hz is frame 72000.
int64_t frameAt(double seconds, const SoundFormat& format) { return std::llround(seconds * format.rate); }

void writeSilence(int64_t frames, const SoundFormat& format, const SoundWriter& writer) {
    static const std::vector<float> silence(kChunk, 0.0f);
    // A negative frame count writes nothing; the count is in samples, frames times channels.
    size_t left = static_cast<size_t>(std::max<int64_t>(frames, 0)) * format.channels;
    while (left > 0) {
        const size_t count = std::min(left, kChunk);
        if (!writer(silence.data(), count)) throw toolkit::ToolError("the encoder stopped taking the sound");
        left -= count;
    }
}

void writeAll(const float* samples, size_t count, const SoundWriter& writer) {
    // The last piece is the remainder: 20000 samples go as 8192, 8192 and 3616.
    for (size_t done = 0; done < count; done += kChunk)
        if (!writer(samples + done, std::min(kChunk, count - done)))
            throw toolkit::ToolError("the encoder stopped taking the sound");
}

class VideoTakeSound final : public TakeSound {
public:
    VideoTakeSound(std::string path, std::shared_ptr<const SoundPasses> passes, double takeStart)
        : path_(std::move(path)), passes_(std::move(passes)), takeStart_(takeStart) {}

    SoundFormat format() const override { return kVideoSoundFormat; }

    void write(double seconds, const SoundWriter& writer) override {
        const std::vector<SoundSegment> segments =
            heardSegments(passes_->starts(), takeStart_, takeStart_ + std::max(seconds, 0.0));
        // Each stretch ends on the sample its end rounds to, so that rounding never adds up along the take.
        double at = 0.0;
        int64_t written = 0;
        for (const SoundSegment& segment : segments) {
            at += segment.length;
            // Frames come from the rounded running end minus what was written: segments worth 0.6
            // frames each end at 0.6, 1.2 and 1.8, which round to 1, 1 and 2, so they get 1, 0 and
            // 1 frames.
            const int64_t frames = frameAt(at, kVideoSoundFormat) - written;
            if (segment.fileFrom)
                writeFile(*segment.fileFrom, frames, writer);
            else
                writeSilence(frames, kVideoSoundFormat, writer);
            written += frames;
        }
        // Tops up to the rounded total; with seconds at or below zero there are no segments and
        // this writes nothing.
        writeSilence(frameAt(seconds, kVideoSoundFormat) - written, kVideoSoundFormat, writer);
    }

private:
    // `frames` sample frames of the file from `from` seconds on; silence past the end of its sound.
    void writeFile(double from, int64_t frames, const SoundWriter& writer) {
        if (frames <= 0) return;
        const size_t wanted = static_cast<size_t>(frames) * kVideoSoundFormat.channels;
        // Only a stretch that starts at the file's beginning and fits in kKeptSamples uses the
        // kept decoding; any other starts its own ffmpeg.
        if (from == 0.0 && wanted <= kKeptSamples) {
            // A second more than asked for: the passes of a loop differ by a few milliseconds, and the next
            // one a little longer must not decode it all again.
            if (fromStart_.size() < wanted && !fromStartIsWhole_) {
                // One second of samples: 96000 at 48 kHz stereo.
                const size_t headroom = static_cast<size_t>(kVideoSoundFormat.rate) * kVideoSoundFormat.channels;
                fromStart_ = decode(0.0, std::min(wanted + headroom, kKeptSamples));
                // Less than asked for is all the file's sound there is.
                fromStartIsWhole_ = fromStart_.size() < std::min(wanted + headroom, kKeptSamples);
            }
            // When the file's sound is shorter than the stretch, what there is goes out and the
            // rest is silence.
            const size_t have = std::min(wanted, fromStart_.size());
            writeAll(fromStart_.data(), have, writer);
            writeSilence(static_cast<int64_t>((wanted - have) / kVideoSoundFormat.channels), kVideoSoundFormat,
                         writer);
            return;
        }
        toolkit::Subprocess ffmpeg(decodeCommand(from, frames), toolkit::Subprocess::Stream::Null,
                                   toolkit::Subprocess::Stream::Pipe);
        std::vector<float> chunk(kChunk);
        size_t left = wanted;
        while (left > 0) {
            const size_t want = std::min(left, kChunk);
            // readFully counts bytes; dividing by sizeof(float) drops a trailing partial float.
            const size_t got = ffmpeg.readFully(chunk.data(), want * sizeof(float)) / sizeof(float);
            writeAll(chunk.data(), got, writer);
            left -= got;
            // A short read means ffmpeg has no more sound, so the remainder becomes silence below.
            if (got < want) break;
        }
        // left > 0 means the decoder ran dry, so its exit status is checked; otherwise it is
        // stopped while it still had output.
        finishDecoder(ffmpeg, left > 0);
        writeSilence(static_cast<int64_t>(left / kVideoSoundFormat.channels), kVideoSoundFormat, writer);
    }

    std::vector<float> decode(double from, size_t samples) {
        toolkit::Subprocess ffmpeg(decodeCommand(from, static_cast<int64_t>(samples / kVideoSoundFormat.channels)),
                                   toolkit::Subprocess::Stream::Null, toolkit::Subprocess::Stream::Pipe);
        std::vector<float> decoded(samples);
        // Shrinks to what ffmpeg actually gave; a shorter result means the file's sound ended.
        decoded.resize(ffmpeg.readFully(decoded.data(), samples * sizeof(float)) / sizeof(float));
        finishDecoder(ffmpeg, decoded.size() < samples);
        // A part of a sample frame at the end is dropped: the channels stay in step.
        decoded.resize(decoded.size() - decoded.size() % kVideoSoundFormat.channels);
        return decoded;
    }

    // A decoder read to its end must have ended well; one that still had more to give is simply stopped.
    void finishDecoder(toolkit::Subprocess& ffmpeg, bool readToEnd) {
        if (!readToEnd) ffmpeg.kill();
        ffmpeg.closeOutput();
        const int status = ffmpeg.wait();
        if (!readToEnd || status == 0) return;
        // The error names ffmpeg's last error line when there is one, else the exit status.
        const std::string reason = ffmpeg.lastErrorLine();
        throw toolkit::ToolError("cannot read the sound of '" + path_ + "': " +
                                  (reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason));
    }

    std::vector<std::string> decodeCommand(double from, int64_t frames) const {
        // A little more than asked for, so that the stretch never comes short by a rounding.
        const double seconds = static_cast<double>(frames) / kVideoSoundFormat.rate + 0.1;
        std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error"};
        // -ss before -i seeks in the input; it is left out for a start at 0.
        if (from > 0.0) command.insert(command.end(), {"-ss", toolkit::ffmpegSeconds(from)});
        // Only the first audio stream is taken, converted to this format as little-endian 32-bit
        // floats on stdout.
        command.insert(command.end(), {"-t", toolkit::ffmpegSeconds(seconds), "-i", toolkit::ffmpegFile(path_),
                                       "-map", "0:a:0", "-ac", std::to_string(kVideoSoundFormat.channels),
                                       "-ar", std::to_string(kVideoSoundFormat.rate), "-f", "f32le", "pipe:1"});
        return command;
    }

    std::string path_;
    std::shared_ptr<const SoundPasses> passes_;
    double takeStart_;
    // Sound decoded from the file's start, kept across passes; fromStartIsWhole_ marks that it
    // holds all the file has, so it is not decoded again.
    std::vector<float> fromStart_;
    bool fromStartIsWhole_ = false;
};

class TapedTakeSound final : public TakeSound {
public:
    explicit TapedTakeSound(std::shared_ptr<SoundTape> tape) : tape_(std::move(tape)) {}

    SoundFormat format() const override { return tape_->format(); }

    void write(double seconds, const SoundWriter& writer) override {
        // Closing first stops the input's appends and flushes the file, so the read sees every
        // sample taken; a failed write surfaces here.
        if (const std::optional<std::string> failure = tape_->close())
            throw toolkit::ToolError("the sound input could not be kept: " + *failure);
        const SoundFormat format = tape_->format();
        std::FILE* file = std::fopen(tape_->path().c_str(), "rb");
        if (!file) throw toolkit::ToolError("the kept sound input is gone: " + std::string(std::strerror(errno)));
        // Rounded down to whole sample frames so each read stays aligned: 8192 for stereo, 8190
        // for three channels.
        std::vector<float> chunk(kChunk - kChunk % format.channels);
        size_t left = static_cast<size_t>(std::max<int64_t>(frameAt(seconds, format), 0)) * format.channels;
        while (left > 0) {
            const size_t got = std::fread(chunk.data(), sizeof(float), std::min(left, chunk.size()), file);
            if (got == 0) break;
            // A trailing partial frame at the file's end is dropped and ends the loop.
            const size_t whole = got - got % format.channels;
            try {
                writeAll(chunk.data(), whole, writer);
            } catch (...) {
                std::fclose(file);
                throw;
            }
            left -= whole;
            if (whole < got) break;
        }
        std::fclose(file);
        writeSilence(static_cast<int64_t>(left / format.channels), format, writer);
    }

private:
    std::shared_ptr<SoundTape> tape_;
};

}  // namespace

void SoundPasses::beginNow() {
    const double now = now_();
    std::lock_guard<std::mutex> lock(mutex_);
    starts_.push_back(now);
}

std::vector<double> SoundPasses::starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
}

// Passes at 10 and 25 heard from 5 to 30 give 5 s of silence, 15 s of file from 0, then 5 s of
// file from 0; from 12 the first pass gives 13 s of file from 2.
std::vector<SoundSegment> heardSegments(const std::vector<double>& passStarts, double from, double to) {
    std::vector<SoundSegment> segments;
    double at = from;
    for (size_t pass = 0; pass < passStarts.size() && at < to; ++pass) {
        const double start = passStarts[pass];
        const double next = pass + 1 < passStarts.size() ? passStarts[pass + 1]
                                                         : std::numeric_limits<double>::infinity();
        // Skips a pass that a later one replaced before `at`.
        if (next <= at) continue;
        if (start > at) {
            const double quiet = std::min(start, to);
            segments.push_back({std::nullopt, quiet - at});
            at = quiet;
            if (at >= to) break;
        }
        // A pass plays until the next begins or the range ends, from as far into the file as it
        // had got by `at`.
        const double end = std::min(next, to);
        segments.push_back({at - start, end - at});
        at = end;
    }
    // Empty passStarts give one silent segment for the whole range; from >= to gives none.
    if (at < to) segments.push_back({std::nullopt, to - at});
    return segments;
}

std::unique_ptr<TakeSound> videoTakeSound(const std::string& path, std::shared_ptr<const SoundPasses> passes,
                                          double takeStart) {
    return std::make_unique<VideoTakeSound>(path, std::move(passes), takeStart);
}

SoundTape::SoundTape(const std::string& path, SoundFormat format) : path_(path), format_(format) {
    // "wb" empties any file already at `path`.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throw toolkit::ToolError("cannot keep the sound input in '" + path + "': " + std::strerror(errno));
}

SoundTape::~SoundTape() {
    close();
    std::remove(path_.c_str());
}

void SoundTape::append(const float* samples, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a failed write, further samples are dropped silently.
    if (!file_) return;
    // A short write keeps strerror(errno) for close() to report and closes the file.
    if (std::fwrite(samples, sizeof(float), count, file_) != count) {
        error_ = std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool SoundTape::open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

std::optional<std::string> SoundTape::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        // An fclose failure is kept only when no write error already is; later calls return the
        // same reason.
        if (std::fclose(file_) != 0 && !error_) error_ = std::strerror(errno);
        file_ = nullptr;
    }
    return error_;
}

std::unique_ptr<TakeSound> tapedTakeSound(std::shared_ptr<SoundTape> tape) {
    return std::make_unique<TapedTakeSound>(std::move(tape));
}

}  // namespace live
