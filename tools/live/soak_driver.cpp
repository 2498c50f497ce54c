/*
 * Drives the soak by the session clock. step() compares seconds with three deadlines, each moved
 * on by its own period when reached. When one is due, it sets a random ranged standard parameter,
 * steps the "Style" option, or takes and logs a sample. summary() reports the growth between
 * samples. The random choices come from a generator with a fixed seed, so the same parameter table
 * gets the same changes in every run.
 */
#include "tools/live/soak_driver.h"

#include <cstdio>

namespace live {

SoakDriver::SoakDriver(const toolkit::ParameterTable& parameters, std::string log)
    : parameters_(parameters), log_(std::move(log)) {}

// A fixed sequence, so that two soaks of the same build do the same things.
uint32_t SoakDriver::next() {
    // A linear congruential step on 32 bits; the shift drops the low bits, whose periods are short
    // in such a generator.
    random_ = random_ * 1664525u + 1013904223u;
    return random_ >> 8;
}

void SoakDriver::step(double seconds, const std::function<void(FFUInt32, float)>& set,
                      const std::function<SoakSample()>& sample) {
    if (seconds >= nextChange_) {
        // The deadline moves by one period, not from now. After one step at 3.5 s with the
        // deadline at 1, the next frames each make one more change until it passes 3.5.
        nextChange_ += kChangeEvery;
        std::vector<const ffglhost::ParameterRecord*> floats;
        for (const auto& record : parameters_.records())
            if (record.type == ffgl::kTypeStandard && record.range) floats.push_back(&record);
        if (!floats.empty()) {
            const ffglhost::ParameterRecord& record = *floats[next() % floats.size()];
            // Gives 1000 steps from min to max. For a range of 0..10, 499 gives 499/999 × 10 ≈
            // 4.995.
            const float unit = static_cast<float>(next() % 1000) / 999.0f;
            set(record.index, record.range->min + unit * (record.range->max - record.range->min));
        }
    }
    if (seconds >= nextStyle_) {
        nextStyle_ += kStyleEvery;
        const ffglhost::ParameterRecord* style = parameters_.findOrNull("Style");
        if (style && style->type == ffgl::kTypeOption && !style->elements.empty()) {
            // The first change already moves to element 1; a parameter with one element stays on
            // 0. An element without a value is sent its position.
            style_ = (style_ + 1) % style->elements.size();
            set(style->index, style->elements[style_].value.value_or(static_cast<float>(style_)));
        }
    }
    // nextSample_ starts at 0, so the first step takes a sample at once.
    if (seconds >= nextSample_) {
        nextSample_ += kSampleEvery;
        SoakSample taken = sample();
        taken.seconds = seconds;
        samples_.push_back(taken);
        if (!log_.empty()) {
            // "w" on the first sample empties a log left by an earlier run; a file that cannot be
            // opened costs only its line.
            if (std::FILE* file = std::fopen(log_.c_str(), samples_.size() == 1 ? "w" : "a")) {
                std::fprintf(file, "%.1f s  rss %ld KB  GL objects %d (%s)\n", taken.seconds, taken.rssKb,
                             taken.objects.total(), describe(taken.objects).c_str());
                std::fclose(file);
            }
        }
    }
}

std::string SoakDriver::summary(long long frames, long long loops) const {
    if (samples_.empty()) return "soak: no samples\n";
    // The first sample is taken before the plug-in has made its objects; growth counts from the next one.
    const SoakSample& first = samples_.size() > 1 ? samples_[1] : samples_.front();
    const SoakSample& last = samples_.back();
    char text[512];
    std::string out;
    std::snprintf(text, sizeof text, "soak: %zu samples over %.0f s, %lld frames, %lld video loops\n",
                  samples_.size(), last.seconds, frames, loops);
    out += text;
    std::snprintf(text, sizeof text, "soak: rss_first_kb=%ld rss_last_kb=%ld rss_growth_kb=%ld\n", first.rssKb,
                  last.rssKb, last.rssKb - first.rssKb);
    out += text;
    std::snprintf(text, sizeof text, "soak: gl_objects_first=%d gl_objects_last=%d\n", first.objects.total(),
                  last.objects.total());
    out += text;
    out += "soak: first: " + describe(first.objects) + "\nsoak: last:  " + describe(last.objects) + "\n";
    return out;
}

}  // namespace live
