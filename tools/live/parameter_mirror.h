// The plug-in's parameters as the window's thread sees them while the plug-in runs on a thread of its own: the
// values the effect thread last read back, with the writes it has not applied yet laid over them, so that a
// slider follows the hand at once and never jumps back while its value is on its way. Writes queue up for the
// effect thread, which applies them before its next frame.
#pragma once

#include "tools/live/parameter_port.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace live {

struct ParameterWrite {
    uint64_t sequence = 0;
    FFUInt32 index = 0;
    std::optional<float> value;  // a value, or else
    std::string text;            // a text
    double queuedAt = 0.0;       // the window's clock, to measure how long a value takes to arrive
};

// What the effect thread read back after a frame.
struct ParameterReadback {
    std::vector<ffglhost::ParameterRecord> records;  // only when `metadataGeneration` changed
    uint64_t metadataGeneration = 0;
    std::vector<float> values;
    std::vector<std::string> texts;
    std::vector<std::string> displays;
    std::vector<float> spectrum;  // the spectrum last sent, for the panel's plot
    uint64_t appliedThrough = 0;  // the sequence of the last write applied before the frame
};

class ParameterMirror : public ParameterPort {
public:
    explicit ParameterMirror(const ParameterReadback& first);

    // --- the window's thread ---
    const std::vector<ffglhost::ParameterRecord>& records() const override { return records_; }
    float value(FFUInt32 index) const override;
    const std::string& text(FFUInt32 index) const override;
    const std::string& display(FFUInt32 index) const override;
    void setValue(FFUInt32 index, float value) override;
    void setText(FFUInt32 index, const std::string& text) override;
    uint64_t writesMade() const override { return sequence_; }
    uint64_t writesSeen() const override { return seen_; }
    uint64_t metadataGeneration() const { return metadataGeneration_; }
    const std::vector<float>& lastSpectrum() const { return spectrum_; }
    // Takes what the effect thread read back; the writes it had not applied stay laid over it.
    void follow(ParameterReadback&& readback);
    // The clock the writes are stamped with.
    void setClock(double now) { now_ = now; }

    // --- the effect thread ---
    // The writes queued since the last call, oldest first.
    std::vector<ParameterWrite> takeWrites();

private:
    void queue(ParameterWrite write);

    std::vector<ffglhost::ParameterRecord> records_;
    uint64_t metadataGeneration_ = 0;
    std::vector<float> values_;
    std::vector<std::string> texts_;
    std::vector<std::string> displays_;
    std::vector<float> spectrum_;
    std::vector<ParameterWrite> unconfirmed_;  // sent, not yet seen applied in a readback (the window's thread)
    uint64_t sequence_ = 0;
    uint64_t seen_ = 0;
    double now_ = 0.0;

    std::mutex mutex_;
    std::vector<ParameterWrite> queued_;  // for the effect thread
};

}  // namespace live
