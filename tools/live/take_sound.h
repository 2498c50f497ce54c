// The sound a take carries: what the session heard while the take ran. A looping video's sound plays pass by
// pass, each pass from the file's start when its pictures begin again; a sound input is kept as it arrives.
// Either is handed over at the take's end as raw samples of one format, exactly as long as its pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace live {

// Interleaved 32-bit float samples.
struct SoundFormat {
    int rate = 48000;
    int channels = 2;
};

// Takes `count` interleaved samples; false when the taker can take no more (its process ended).
using SoundWriter = std::function<bool(const float* samples, size_t count)>;

class TakeSound {
public:
    virtual ~TakeSound() = default;
    virtual SoundFormat format() const = 0;
    // Hands over the take's first `seconds` of sound, filled with silence where nothing was heard. Throws
    // toolkit::ToolError.
    virtual void write(double seconds, const SoundWriter& writer) = 0;
};

// Makes the sound of a take that starts at `takeStart` (session seconds); `scratchPath` is a file name it may
// use until the take is finished.
using TakeSoundMaker = std::function<std::unique_ptr<TakeSound>(const std::string& scratchPath, double takeStart)>;

// When each pass of a looping video began, in session seconds: written by the source's thread, read by takes.
class SoundPasses {
public:
    explicit SoundPasses(std::function<double()> now) : now_(std::move(now)) {}
    void beginNow();
    std::vector<double> starts() const;

private:
    std::function<double()> now_;
    mutable std::mutex mutex_;
    std::vector<double> starts_;
};

// `length` seconds of a file's sound from `fileFrom` on, or silence when there is no file to play.
struct SoundSegment {
    std::optional<double> fileFrom;
    double length = 0.0;
};

// What was heard from `from` to `to` (session seconds) of a sound whose passes began at `passStarts`: silence
// before the first pass, then each pass from as far into the file as it had got.
std::vector<SoundSegment> heardSegments(const std::vector<double>& passStarts, double from, double to);

// A video's sound as its passes played it, from `takeStart` (session seconds) on.
std::unique_ptr<TakeSound> videoTakeSound(const std::string& path, std::shared_ptr<const SoundPasses> passes,
                                          double takeStart);

// Samples of a sound input kept in a file while a take runs: appended by the input's thread, read back once
// at the take's end.
class SoundTape {
public:
    // Creates `path`; throws toolkit::ToolError.
    SoundTape(const std::string& path, SoundFormat format);
    ~SoundTape();  // removes the file
    SoundTape(const SoundTape&) = delete;
    SoundTape& operator=(const SoundTape&) = delete;

    SoundFormat format() const { return format_; }
    // Keeps interleaved samples until the tape is closed; a write that fails (a full disk) closes it.
    void append(const float* samples, size_t count);
    bool open() const;
    // Stops taking samples; the reason when a write failed.
    std::optional<std::string> close();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    SoundFormat format_;
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::optional<std::string> error_;
};

// The sound a tape kept, from the first sample it took.
std::unique_ptr<TakeSound> tapedTakeSound(std::shared_ptr<SoundTape> tape);

}  // namespace live
