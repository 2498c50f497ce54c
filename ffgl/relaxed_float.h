// A 32-bit float that one thread writes while another reads, with no lock: the reader sees the old
// or the new value, never a torn one. Relaxed atomics compile to plain loads and stores on x86-64
// and ARM64, so reads cost what a float member costs.
#pragma once

#include <atomic>

namespace ffgl {

class RelaxedFloat {
public:
    RelaxedFloat(float v = 0.0f) noexcept : value_(v) {}
    RelaxedFloat(const RelaxedFloat& other) noexcept : value_(other.load()) {}
    RelaxedFloat& operator=(const RelaxedFloat& other) noexcept { store(other.load()); return *this; }
    RelaxedFloat& operator=(float v) noexcept { store(v); return *this; }
    operator float() const noexcept { return load(); }

    float load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(float v) noexcept { value_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<float> value_;
};

static_assert(sizeof(RelaxedFloat) == 4, "a parameter value is one 32-bit float");

} // namespace ffgl
