// FxPlugin's parameter model: registration of the effect's rows and the host's reads and writes.
#include "ffgl/plugin_definition.h"
#include "framework/audio_analysis.h"
#include "framework/fx_plugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace fx {
namespace {

// Longest text kept per row; longer host text is cut to this many bytes.
constexpr size_t kMaxTextBytes = 4096;
// A colour row becomes four host parameters: hue under the row's own name, then saturation,
// brightness and alpha with these suffixes and types, in the order that ref.part indexes.
const char* const kColorSuffixes[4] = {"", "_saturation", "_brightness", "_alpha"};
constexpr FFUInt32 kColorTypes[4] = {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness, ffgl::kTypeAlpha};

// How many consecutive host indices a row occupies. It must match what registerRow declares for
// that kind, since hostParams positions are host indices.
int hostParamsOf(ParamKind kind)
{
    switch (kind) {
    case ParamKind::Float: case ParamKind::Integer: case ParamKind::Boolean: case ParamKind::Option:
    case ParamKind::Event: case ParamKind::Text: case ParamKind::File:
        return 1;
    case ParamKind::Color:
        return 4;
    }
    return 0;  // a kind this framework does not know gets no host parameter
}

// A NaN fails the first test and yields 0; 1.7 gives 1 and -0.2 gives 0.
float clampUnit(float value) { return value > 0.0f ? (value > 1.0f ? 1.0f : value) : 0.0f; }

// floor(v + 0.5), halves upwards, computed in double, which gets every float right. In float, v + 0.5
// is a tie that rounds to even for odd values between 2^23 and 2^24, and 0.49999997 + 0.5 rounds up to 1.
float roundHalfUp(float v) { return static_cast<float>(std::floor(static_cast<double>(v) + 0.5)); }

// An option index: value + 0.5 truncated, for the same reason in double.
float optionIndex(float v) { return v > 0.0f ? static_cast<float>(std::trunc(static_cast<double>(v) + 0.5)) : 0.0f; }

// Splits on '|' and keeps empty pieces, so "a||b" gives "a", "", "b". Null or "" gives one empty
// piece, so an Option row always declares at least one element.
std::vector<std::string> splitElements(const char* text)
{
    std::vector<std::string> pieces;
    const char* start = text ? text : "";
    for (const char* cursor = start;; ++cursor) {
        if (*cursor == '|' || *cursor == '\0') {
            pieces.emplace_back(start, static_cast<size_t>(cursor - start));
            if (*cursor == '\0')
                break;
            start = cursor + 1;
        }
    }
    return pieces;
}

} // namespace

// Sizes every per-row vector first, then registers the rows in order so host indices are dense. A
// Float, a Color and a Text row get 0, 1 to 4 and 5, and the audio buffer, if wanted, takes 6.
FxPlugin::FxPlugin(const EffectDescriptor& descriptor)
    : params(descriptor.params), paramCount(descriptor.paramCount), isSource(descriptor.isSource)
{
    setInputCounts(isSource ? 0 : 1, isSource ? 0 : 1);
    // A negative paramCount gives no rows and no host parameters.
    const size_t rows = paramCount > 0 ? static_cast<size_t>(paramCount) : 0;
    values.assign(rows, ffgl::RelaxedFloat(0.0f));
    colors.assign(rows * 4, ffgl::RelaxedFloat(0.0f));
    texts.assign(rows, std::string());
    eventCounts = std::make_unique<std::atomic<int32_t>[]>(rows);
    for (size_t row = 0; row < rows; ++row)
        eventCounts[row].store(0);
    eventSeen.assign(rows, 0);
    firstHostIndex.assign(rows, 0);

    int32_t hostIndex = 0;
    for (int row = 0; row < paramCount; ++row)
        registerRow(row, hostIndex);
    if (descriptor.wantsAudio)
        registerAudio(hostIndex);
}

FxPlugin::~FxPlugin() = default;

// Declares the row's host parameters from hostIndex on and seeds its stored value. It records the
// mapping both ways, firstHostIndex and hostParams, then advances hostIndex by hostParamsOf.
void FxPlugin::registerRow(int row, int32_t& hostIndex)
{
    const ParamSpec& entry = params[row];
    const auto index = static_cast<FFUInt32>(hostIndex);
    firstHostIndex[row] = hostIndex;
    switch (entry.kind) {
    case ParamKind::Float:
    case ParamKind::Integer:
        declareParam(index, entry.name, entry.kind == ParamKind::Float ? ffgl::kTypeStandard : ffgl::kTypeInteger,
                     entry.defaultValue);
        setParamRange(index, entry.minValue, entry.maxValue);
        values[row] = entry.defaultValue;
        break;
    case ParamKind::Boolean:
        declareBoolParam(index, entry.name, ffgl::kTypeBoolean, entry.defaultValue > 0.5f);
        values[row] = entry.defaultValue;
        break;
    case ParamKind::Option: {
        const std::vector<std::string> elements = splitElements(entry.text);
        // Element j has value j, so an Option row stores an element index.
        declareOptionParam(index, entry.name, static_cast<FFUInt32>(elements.size()), entry.defaultValue);
        for (size_t j = 0; j < elements.size(); ++j)
            setOptionElement(index, static_cast<FFUInt32>(j), elements[j], static_cast<float>(j));
        values[row] = entry.defaultValue;
        break;
    }
    // An Event row seeds no value; values stays 0, so the first host value above 0.5 counts as a
    // press.
    case ParamKind::Event:
        declareBoolParam(index, entry.name, ffgl::kTypeEvent, false);
        break;
    case ParamKind::Text:
        declareTextParam(index, entry.name, entry.text);
        texts[row] = entry.text ? entry.text : "";
        break;
    case ParamKind::Color: {
        float hsv[3];
        rgbToHsv(entry.rgb, hsv[0], hsv[1], hsv[2]);
        // Alpha defaults to opaque; the packed colour carries none.
        const float defaults[4] = {hsv[0], hsv[1], hsv[2], 1.0f};
        for (int part = 0; part < 4; ++part) {
            const std::string name = std::string(entry.name ? entry.name : "") + kColorSuffixes[part];
            declareParam(index + part, name.c_str(), kColorTypes[part], defaults[part]);
            colors[row * 4 + part] = defaults[part];
        }
        break;
    }
    case ParamKind::File:
        declareFileParam(index, entry.name,
                         entry.text ? std::vector<std::string>{entry.text} : std::vector<std::string>{}, "");
        break;
    }
    // hostParams gets one entry per declared host index. A kind unknown to hostParamsOf adds none,
    // which keeps the later rows aligned.
    const int count = hostParamsOf(entry.kind);
    for (int part = 0; part < count; ++part) {
        hostParams.push_back(HostParamRef{row, part});
        if (entry.group && entry.group[0] != '\0')
            setParamGroup(index + part, entry.group);
    }
    hostIndex += count;
}

// The spectrum comes after every row. Its row -1 makes rowOf return null for it, so the row-based
// accessors ignore it.
void FxPlugin::registerAudio(int32_t hostIndex)
{
    audioParamIndex = hostIndex;
    declareBufferParam(static_cast<FFUInt32>(hostIndex), "Audio FFT", static_cast<FFUInt32>(kSpectrumSize),
                       ffgl::kUsageFFT);
    hostParams.push_back(HostParamRef{-1, 0});
}

const ParamSpec* FxPlugin::rowOf(FFUInt32 index, HostParamRef& ref) const
{
    // Returns null both for an out-of-range index and for the spectrum; ref is filled only in the
    // second case.
    if (index >= hostParams.size())
        return nullptr;
    ref = hostParams[index];
    return ref.row >= 0 ? &params[ref.row] : nullptr;
}

FFUInt32 FxPlugin::setFloatParameter(FFUInt32 index, float value)
{
    if (index >= hostParams.size())
        return ffgl::kFail;
    const HostParamRef ref = hostParams[index];
    if (ref.row < 0)
        return ffgl::kSuccess;  // the spectrum arrives through element values only
    // This check comes after the spectrum case, so any value there succeeds. A NaN or infinite
    // value leaves the stored value unchanged.
    if (!std::isfinite(value))
        return ffgl::kFail;
    const ParamSpec& entry = params[ref.row];
    ffgl::RelaxedFloat& stored = values[ref.row];
    switch (entry.kind) {
    case ParamKind::Float:
    case ParamKind::Integer: {
        float v = value;
        // A host without ranges sends 0..1, which is mapped linearly: with min 10 and max 20, 0.25
        // becomes 12.5.
        if (!ffgl::hostUsesRanges())
            v = clampUnit(value) * (entry.maxValue - entry.minValue) + entry.minValue;
        // Written as !(v > min) so that a NaN v also lands on minValue.
        if (!(v > entry.minValue))
            v = entry.minValue;
        else if (v > entry.maxValue)
            v = entry.maxValue;
        if (entry.kind == ParamKind::Integer)
            v = roundHalfUp(v);
        stored = v;
        return ffgl::kSuccess;
    }
    case ParamKind::Boolean:
        stored = value > 0.5f ? 1.0f : 0.0f;
        return ffgl::kSuccess;
    case ParamKind::Option:
        // No upper bound: the effect bounds an index where it uses it.
        stored = optionIndex(value);
        return ffgl::kSuccess;
    case ParamKind::Event:
        // Only a rising edge counts: 0 then 1 counts once, and a repeated 1 counts nothing. The
        // raw value is stored so that the next edge can be seen.
        if (value > 0.5f && !(stored > 0.5f))
            eventCounts[ref.row].fetch_add(1);
        stored = value;
        return ffgl::kSuccess;
    case ParamKind::Color:
        // Each colour component is kept in 0..1 whether or not the host uses ranges.
        colors[ref.row * 4 + ref.part] = clampUnit(value);
        return ffgl::kSuccess;
    case ParamKind::Text:
    case ParamKind::File:
        // Text and File rows take no float value and fail.
        break;
    }
    return ffgl::kFail;
}

float FxPlugin::getFloatParameter(FFUInt32 index)
{
    HostParamRef ref{};
    const ParamSpec* entry = rowOf(index, ref);
    if (!entry)
        return 0.0f;
    if (entry->kind == ParamKind::Color)
        return colors[ref.row * 4 + ref.part];
    const float value = values[ref.row];
    // The reverse of setFloatParameter's mapping for hosts without ranges: with min 10, max 20 and
    // 12.5 stored, this returns 0.25. A range with max not above min returns the stored value as
    // it is.
    if ((entry->kind == ParamKind::Float || entry->kind == ParamKind::Integer) && !ffgl::hostUsesRanges()
        && entry->maxValue > entry->minValue)
        return (value - entry->minValue) / (entry->maxValue - entry->minValue);
    return value;
}

// displayText is one buffer per instance, so each pointer returned here holds only until the next
// call.
const char* FxPlugin::getParameterDisplay(FFUInt32 index)
{
    HostParamRef ref{};
    const ParamSpec* entry = rowOf(index, ref);
    if (!entry)
        return "";
    switch (entry->kind) {
    case ParamKind::Text:
    case ParamKind::File:
        return getTextParameter(index);
    case ParamKind::Color:
        std::snprintf(displayText, sizeof displayText, "%.2f", static_cast<double>(colors[ref.row * 4 + ref.part]));
        return displayText;
    case ParamKind::Float:
        std::snprintf(displayText, sizeof displayText, "%.2f", static_cast<double>(values[ref.row].load()));
        return displayText;
    case ParamKind::Integer:
    case ParamKind::Option:
    case ParamKind::Boolean:
    case ParamKind::Event: {
        // Formatted as a double: a huge stored index must not overflow an int conversion.
        std::snprintf(displayText, sizeof displayText, "%.0f", static_cast<double>(roundHalfUp(values[ref.row])));
        return displayText;
    }
    }
    return "";
}

FFUInt32 FxPlugin::setTextParameter(FFUInt32 index, const char* text)
{
    HostParamRef ref{};
    // Fails for the spectrum as well as for an out-of-range index, since rowOf returns null for
    // both.
    if (!rowOf(index, ref))
        return ffgl::kFail;
    const char* source = text ? text : "";
    const size_t length = strnlen(source, kMaxTextBytes);  // never reads past what is kept
    std::lock_guard<std::mutex> lock(textMutex);
    texts[ref.row].assign(source, length);
    return ffgl::kSuccess;
}

const char* FxPlugin::getTextParameter(FFUInt32 index)
{
    HostParamRef ref{};
    if (!rowOf(index, ref))
        return "";
    std::lock_guard<std::mutex> lock(textMutex);
    // The pointer refers to the row's string after the lock is released, and a later
    // setTextParameter on that row replaces that string.
    return texts[ref.row].c_str();
}

// Returns true once for each change of the count since the last call, so several presses between
// two calls report as one.
bool FxPlugin::eventFired(int row)
{
    const int32_t count = eventCounts[row].load();
    if (count == eventSeen[row])
        return false;
    eventSeen[row] = count;
    return true;
}

// Stores the value without clamping or rounding and announces it on the row's first host index.
void FxPlugin::setParamValue(int row, float value)
{
    values[row] = value;
    raiseParamEvent(static_cast<FFUInt32>(firstHostIndex[row]), ffgl::kEventValue);
}

// Alpha keeps its value; only the three HSV components change and are announced.
void FxPlugin::setParamColor(int row, uint32_t rgb)
{
    float hue, saturation, brightness;
    rgbToHsv(rgb, hue, saturation, brightness);
    colors[row * 4 + 0] = hue;
    colors[row * 4 + 1] = saturation;
    colors[row * 4 + 2] = brightness;
    for (int part = 0; part < 3; ++part)
        raiseParamEvent(static_cast<FFUInt32>(firstHostIndex[row] + part), ffgl::kEventValue);
}

std::string FxPlugin::paramText(int row) const
{
    // The copy is taken under the lock, so the effect may keep it while the host writes new text.
    std::lock_guard<std::mutex> lock(textMutex);
    return texts[row];
}

} // namespace fx
