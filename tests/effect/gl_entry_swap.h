// Replaces one entry of glad's process-wide table for a scope. The plug-in linked into the test shares the
// table, so a stub placed here is what the renderer calls; the real entry comes back when the scope ends,
// also when an assertion leaves it early.
#pragma once

namespace painttest {

template <typename Function>
class SwappedGLEntry {
public:
    SwappedGLEntry(Function& entry, Function stub) : entry_(entry), saved_(entry) { entry_ = stub; }
    ~SwappedGLEntry() { entry_ = saved_; }
    SwappedGLEntry(const SwappedGLEntry&) = delete;
    SwappedGLEntry& operator=(const SwappedGLEntry&) = delete;

    Function real() const { return saved_; }

private:
    Function& entry_;
    Function saved_;
};

}  // namespace painttest
