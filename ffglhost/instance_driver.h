// The host core both tools drive a plug-in instance through, whatever context and framebuffer they give it:
// set-up (host name and version, sample rate), the per-frame host calls (time, beat, the spectrum fitted to the
// plug-in's buffer), events pressed for exactly one frame, and what the plug-in reports through
// FF_GET_PARAMETER_EVENTS read back (values for a whole colour, display names, visibility, option elements).
// Makes GL calls only through the plug-in: the owner keeps a context current around every call.
#pragma once

#include "ffglhost/parameter_records.h"
#include "ffglhost/plugin_instance.h"
#include "ffglhost/plugin_library.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct HostIdentity {
    std::string name;     // sent through FF_SET_HOSTINFO
    std::string version;
    FFUInt32 sampleRate = 44100;  // of the spectrum the host sends, for a plug-in with an FFT buffer
};

struct Beat {
    float bpm = 120.0f;
    float barPhase = 0.0f;
};

struct FrameCalls {
    double seconds = 0.0;
    std::optional<Beat> beat;
    const float* spectrum = nullptr;  // `spectrumBins` magnitudes from 0 to half the sample rate; may be null
    size_t spectrumBins = 0;
};

class InstanceDriver {
public:
    // Null when the plug-in refuses the instance. `records` are the plug-in's parameters as read from its
    // prototype; the driver keeps its own copy and updates it as the instance reports changes.
    static std::unique_ptr<InstanceDriver> create(const PluginLibrary& plugin, std::vector<ParameterRecord> records,
                                                  int width, int height, const HostIdentity& host);
    ~InstanceDriver();
    InstanceDriver(const InstanceDriver&) = delete;
    InstanceDriver& operator=(const InstanceDriver&) = delete;

    FFInstanceID id() const { return instance_.id(); }
    const PluginLibrary& plugin() const { return plugin_; }

    // Before FF_PROCESS_OPENGL: time (when the plug-in takes it), beat, spectrum.
    void beforeFrame(const FrameCalls& calls);
    // After FF_PROCESS_OPENGL: releases the events pressed for this frame and reads back what the plug-in
    // reports it changed.
    void afterFrame();

    // --- parameters, by FFGL index ---
    // An event set to anything but 0 is a press: it is released after the next frame the plug-in sees.
    void setValue(FFUInt32 index, float value);
    void press(FFUInt32 index) { setValue(index, 1.0f); }
    void setText(FFUInt32 index, const std::string& text);
    float value(FFUInt32 index) const { return values_.at(index); }
    const std::string& text(FFUInt32 index) const { return texts_.at(index); }
    const std::string& display(FFUInt32 index) const { return displays_.at(index); }
    // Reads every value again (after a look is loaded, say).
    void refreshAll();

    // The parameters as the instance describes them now: display names, visibility and option elements follow
    // what it reported.
    const std::vector<ParameterRecord>& records() const { return records_; }
    // Grows whenever a display name, a visibility or an option list changed, so a panel knows to rebuild.
    uint64_t metadataGeneration() const { return metadataGeneration_; }
    // How many values the plug-in changed by itself since the start.
    uint64_t valuesChangedByPlugin() const { return changedByPlugin_; }
    // The spectrum last sent, as many elements as the plug-in's buffer; empty when none was sent.
    const std::vector<float>& lastSpectrum() const { return spectrum_; }

private:
    InstanceDriver(const PluginLibrary& plugin, PluginInstance instance, std::vector<ParameterRecord> records);
    void takeEvents();
    void refreshValue(FFUInt32 index);
    void refreshRun(FFUInt32 first);
    void refreshMetadata(FFUInt32 index, uint64_t flags);

    const PluginLibrary& plugin_;
    PluginInstance instance_;
    std::vector<ParameterRecord> records_;
    const ParameterRecord* spectrumParameter_ = nullptr;
    bool setsTime_ = false;
    bool hasEvents_ = true;
    std::vector<FFUInt32> pressedEvents_;
    std::vector<float> values_;
    std::vector<std::string> texts_;
    std::vector<std::string> displays_;
    std::vector<float> spectrum_;
    uint64_t changedByPlugin_ = 0;
    uint64_t metadataGeneration_ = 0;
};

}  // namespace ffglhost
