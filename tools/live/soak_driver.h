// The soak: a session that drives itself as a restless user would (a parameter every second, a style every
// five) while its memory and GL objects are sampled every ten seconds, so a leak per frame, per change or per
// style shows as growth between the samples.
#pragma once

#include "toolkit/parameter_settings.h"
#include "tools/live/gl_objects.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace live {

struct SoakSample {
    double seconds = 0.0;
    long rssKb = 0;
    GLObjectCounts objects;
};

class SoakDriver {
public:
    static constexpr double kChangeEvery = 1.0;
    static constexpr double kStyleEvery = 5.0;
    static constexpr double kSampleEvery = 10.0;

    // `log`, when not empty, gets one line per sample as it is taken.
    SoakDriver(const toolkit::ParameterTable& parameters, std::string log);

    // Called every frame at `seconds` of the session: sends what is due through `set` (parameter index, value
    // in its units) and takes a sample through `sample` when one is due.
    void step(double seconds, const std::function<void(FFUInt32, float)>& set,
              const std::function<SoakSample()>& sample);

    const std::vector<SoakSample>& samples() const { return samples_; }
    // Lines "soak: ..." with the growth from the first sample after warm-up (the second) to the last.
    std::string summary(long long frames, long long loops) const;

private:
    uint32_t next();

    const toolkit::ParameterTable& parameters_;
    std::string log_;
    double nextChange_ = kChangeEvery;
    double nextStyle_ = kStyleEvery;
    double nextSample_ = 0.0;
    uint32_t random_ = 12345;
    size_t style_ = 0;
    std::vector<SoakSample> samples_;
};

}  // namespace live
