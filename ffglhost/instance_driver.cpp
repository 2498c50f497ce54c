/*
 * Drives one plug-in instance through its host calls and keeps a host-side mirror of its parameter
 * values, texts, display strings and metadata. create instantiates, sends the sample rate only
 * when some parameter is an FFT buffer, sends the host info, then reads every value. Each frame
 * the owner calls beforeFrame, runs the plug-in, then calls afterFrame, which releases event
 * presses and pulls in the plug-in's own changes through takeEvents. The setters pass a value to
 * the plug-in and then read it back, so the mirror holds what the plug-in answers rather than what
 * was sent.
 */
#include "ffglhost/instance_driver.h"

#include "ffglhost/spectrum_resampling.h"

namespace ffglhost {

std::unique_ptr<InstanceDriver> InstanceDriver::create(const PluginLibrary& plugin,
                                                       std::vector<ParameterRecord> records, int width, int height,
                                                       const HostIdentity& host) {
    // The viewport starts at the origin and has exactly the requested size.
    std::optional<PluginInstance> instance = PluginInstance::instantiate(
        plugin, FFGLViewportStruct{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)});
    if (!instance) return nullptr;
    // The constructor finds the spectrum buffer, so the sample-rate check below must come after
    // it.
    std::unique_ptr<InstanceDriver> driver(new InstanceDriver(plugin, std::move(*instance), std::move(records)));
    if (driver->spectrumParameter_) plugin.setSampleRate(driver->id(), host.sampleRate);
    plugin.setHostInfo(driver->id(), host.name.c_str(), host.version.c_str());
    // Replaces the zeros and empty strings the constructor put in values_, texts_ and displays_
    // with the plug-in's answers.
    driver->refreshAll();
    return driver;
}

InstanceDriver::InstanceDriver(const PluginLibrary& plugin, PluginInstance instance,
                               std::vector<ParameterRecord> records)
    : plugin_(plugin), instance_(std::move(instance)), records_(std::move(records)) {
    // Only the first FFT buffer receives spectra; any later one is never sent one.
    for (const ParameterRecord& record : records_)
        if (record.type == ffgl::kTypeBuffer && record.usage == ffgl::kUsageFFT) {
            // Points into records_, whose size no code here changes, so the pointer stays valid
            // while refreshMetadata edits records in place.
            spectrumParameter_ = &record;
            break;
        }
    // Asked once; a plug-in that does not answer kSuccess here never receives setTime.
    setsTime_ = plugin_.pluginCaps(ffgl::kCapSetTime) == ffgl::kSuccess;
    // One slot per parameter, indexed by FFGL index, so every index valid in records_ is valid in
    // these too.
    values_.assign(records_.size(), 0.0f);
    texts_.assign(records_.size(), std::string());
    displays_.assign(records_.size(), std::string());
}

InstanceDriver::~InstanceDriver() = default;

void InstanceDriver::beforeFrame(const FrameCalls& calls) {
    const FFInstanceID instance = id();
    if (setsTime_) plugin_.setTime(instance, calls.seconds);
    if (calls.beat) plugin_.setBeatInfo(instance, calls.beat->bpm, calls.beat->barPhase);
    if (calls.spectrum && spectrumParameter_) {
        // A buffer with no element count gives an empty spectrum_, and the loop below then sends
        // nothing.
        spectrum_.resize(spectrumParameter_->elementCount.value_or(0));
        resampleSpectrum(calls.spectrum, calls.spectrumBins, spectrum_.data(), spectrum_.size());
        // Each element goes to the plug-in in its own element-value call.
        for (FFUInt32 element = 0; element < spectrum_.size(); ++element)
            plugin_.setParameterElementValue(instance, spectrumParameter_->index, element, spectrum_[element]);
    }
}

void InstanceDriver::afterFrame() {
    // The plug-in has seen a frame with the press; the release is the next edge it looks for.
    for (FFUInt32 index : pressedEvents_) {
        plugin_.setFloatParameter(id(), index, 0.0f);
        refreshValue(index);
    }
    // Presses made after this point are released after the next frame, not this one.
    pressedEvents_.clear();
    takeEvents();
}

void InstanceDriver::takeEvents() {
    if (!hasEvents_) {
        // A plug-in without parameter events may still change its own values: read them all, as a host must.
        refreshAll();
        return;
    }
    // A count query not answered with kSuccess turns events off for good, and every later frame
    // falls back to a full refresh.
    const std::optional<FFUInt32> pending = plugin_.pendingParameterEventCount(id());
    if (!pending) {
        hasEvents_ = false;
        refreshAll();
        return;
    }
    // Nothing pending means nothing changed, so no value is read again.
    if (*pending == 0) return;
    const auto events = plugin_.takeParameterEvents(id(), *pending);
    // A failed copy, or one reporting more events than asked for, falls back to reading
    // everything.
    if (!events) {
        refreshAll();
        return;
    }
    for (const ParamEventStruct& event : *events) {
        // Event numbers past the known parameters are skipped rather than indexing beyond
        // records_.
        if (event.ParameterNumber >= records_.size()) continue;
        if (event.eventFlags & ffgl::kEventValue) {
            // A value change on a colour's first parameter rereads all its parts: with hue,
            // saturation, brightness and alpha at 4 to 7, an event on 4 rereads 4 to 7.
            refreshRun(event.ParameterNumber);
            ++changedByPlugin_;
        }
        refreshMetadata(event.ParameterNumber, event.eventFlags);
    }
}

void InstanceDriver::refreshMetadata(FFUInt32 index, uint64_t flags) {
    ParameterRecord& record = records_[index];
    bool changed = false;
    if (flags & ffgl::kEventDisplayName) {
        record.displayName = plugin_.parameterDisplayName(id(), index).value_or("");
        changed = true;
    }
    if (flags & ffgl::kEventVisibility) {
        record.visibility = plugin_.parameterVisibility(index, id());
        changed = true;
    }
    // Element lists are reread for option parameters only, matching readParameter, which keeps
    // elements for options alone.
    if ((flags & ffgl::kEventElements) && record.type == ffgl::kTypeOption) {
        record.elementCount = plugin_.numParameterElements(index, id());
        record.elements.clear();
        for (FFUInt32 element = 0; element < record.elementCount.value_or(0); ++element)
            record.elements.push_back({plugin_.parameterElementName(index, element, id()).value_or(""),
                                       plugin_.parameterElementValue(index, element, id())});
        changed = true;
    }
    // An event carrying several flags raises the generation only once.
    if (changed) ++metadataGeneration_;
}

void InstanceDriver::refreshRun(FFUInt32 first) {
    const size_t length = colourRunLength(records_, first);
    for (size_t part = 0; part < length; ++part) refreshValue(first + static_cast<FFUInt32>(part));
}

void InstanceDriver::refreshValue(FFUInt32 index) {
    const ParameterRecord& record = records_.at(index);
    const FFInstanceID instance = id();
    // Text and file parameters are read as strings, and their display is the text itself.
    if (record.type && isTextType(*record.type)) {
        texts_[index] = plugin_.textParameter(instance, index).value_or("");
        displays_[index] = texts_[index];
        return;
    }
    // Buffers have no single float value, so their slots keep 0 and an empty display.
    if (record.type == ffgl::kTypeBuffer) return;
    // A failed read keeps the previous value instead of overwriting it.
    values_[index] = plugin_.floatParameter(instance, index).value_or(values_[index]);
    displays_[index] = plugin_.parameterDisplay(instance, index).value_or("");
}

void InstanceDriver::refreshAll() {
    for (FFUInt32 index = 0; index < records_.size(); ++index) refreshValue(index);
}

void InstanceDriver::setValue(FFUInt32 index, float value) {
    plugin_.setFloatParameter(id(), index, value);
    // Only non-zero event values are queued for release; setting an event to 0 releases it at
    // once.
    if (records_.at(index).type == ffgl::kTypeEvent && value != 0.0f) pressedEvents_.push_back(index);
    refreshValue(index);
}

void InstanceDriver::setText(FFUInt32 index, const std::string& text) {
    plugin_.setTextParameter(id(), index, text.c_str());
    refreshValue(index);
}

}  // namespace ffglhost
