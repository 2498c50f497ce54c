/*
 * Pairs a picture source with optional sound, so that each frame read gives RGBA pixels and, when
 * sound exists, a spectrum of the audio at that frame's time. The first constructor opens the
 * sound file described by a SoundInput and passes it to the second constructor. The second
 * allocates the audio window, analyser and kFftSize sample buffer only when it is given a sound
 * source. read uses that presence to choose between clearing the spectrum and analysing the
 * window.
 */
#include "toolkit/analysed_source.h"

#include "toolkit/frame_timing.h"

namespace toolkit {

std::unique_ptr<FrameSource> openPictures(PictureKind kind, const std::string& path, const SourceFormat& format,
                                          int64_t maxFrames) {
    switch (kind) {
        case PictureKind::TestScene: return openTestScene(format);
        case PictureKind::Still: return openStill(path, format);
        // Video leaves the switch to reach openVideo, as does any value the cases do not list.
        case PictureKind::Video: break;
    }
    return openVideo(path, format, maxFrames);
}

AnalysedSource::AnalysedSource(std::unique_ptr<FrameSource> pictures, Rational frameRate,
                               const std::optional<SoundInput>& sound)
    : AnalysedSource(std::move(pictures), frameRate,
                     sound ? openSoundFile(sound->path, sound->channels, sound->start) : nullptr,
                     sound ? sound->gain : 1.0f) {}

AnalysedSource::AnalysedSource(std::unique_ptr<FrameSource> pictures, Rational frameRate,
                               std::unique_ptr<SampleSource> sound, float gain)
    : pictures_(std::move(pictures)), frameRate_(frameRate), gain_(gain) {
    if (!sound) return;
    sound_ = std::make_unique<AudioWindow>(std::move(sound));
    analyser_ = std::make_unique<SpectrumAnalyser>();
    window_.resize(kFftSize);
}

bool AnalysedSource::read(int64_t index, std::vector<uint8_t>& rgba, std::vector<float>& spectrum) {
    if (!pictures_->read(index, rgba)) return false;
    if (!sound_) {
        spectrum.clear();
        return true;
    }
    sound_->at(frameTime(index, frameRate_), window_.data());
    spectrum.resize(kSpectrumBins);
    analyser_->analyse(window_.data(), gain_, spectrum.data());
    return true;
}

}  // namespace toolkit
