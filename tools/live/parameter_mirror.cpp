/*
 * Keeps the window thread's copy of a plug-in's parameters. The constructor and follow() take the
 * effect thread's readbacks, and value() and text() lay the writes not yet confirmed over them.
 * setValue() and setText() number each write and queue it into two lists. queued_ is guarded by
 * mutex_ and emptied by the effect thread through takeWrites(). unconfirmed_ keeps a write until a
 * readback's appliedThrough reaches its sequence. A non-event write replaces an older queued write
 * of the same index and kind in both lists.
 */
#include "tools/live/parameter_mirror.h"

#include <algorithm>

namespace live {

ParameterMirror::ParameterMirror(const ParameterReadback& first)
    : records_(first.records), metadataGeneration_(first.metadataGeneration), values_(first.values),
      texts_(first.texts), displays_(first.displays), spectrum_(first.spectrum) {}

float ParameterMirror::value(FFUInt32 index) const {
    // Newest first, so of two unconfirmed value writes to one index the later one wins; an index
    // past values_ reads 0.
    for (auto write = unconfirmed_.rbegin(); write != unconfirmed_.rend(); ++write)
        if (write->index == index && write->value) return *write->value;
    return index < values_.size() ? values_[index] : 0.0f;
}

const std::string& ParameterMirror::text(FFUInt32 index) const {
    // Only text writes, whose value is empty, count here.
    for (auto write = unconfirmed_.rbegin(); write != unconfirmed_.rend(); ++write)
        if (write->index == index && !write->value) return write->text;
    // Static, so the reference returned for an unknown index stays valid after the call.
    static const std::string none;
    return index < texts_.size() ? texts_[index] : none;
}

const std::string& ParameterMirror::display(FFUInt32 index) const {
    static const std::string none;
    return index < displays_.size() ? displays_[index] : none;
}

// Pre-increment numbers writes from 1: after two calls sequence_ is 2, which writesMade() reports.
void ParameterMirror::setValue(FFUInt32 index, float value) { queue({++sequence_, index, value, {}, now_}); }

void ParameterMirror::setText(FFUInt32 index, const std::string& text) {
    queue({++sequence_, index, std::nullopt, text, now_});
}

void ParameterMirror::queue(ParameterWrite write) {
    // A fade or a drag writes a parameter every window frame while a slow plug-in takes one frame in many: only
    // the newest of the writes it has not taken yet matters. Every press of an event counts.
    const bool event = write.index < records_.size() && records_[write.index].type == ffgl::kTypeEvent;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!event) {
        const auto older = std::find_if(queued_.begin(), queued_.end(), [&](const ParameterWrite& queued) {
            // A value write and a text write to one index do not replace each other.
            return queued.index == write.index && queued.value.has_value() == write.value.has_value();
        });
        if (older != queued_.end()) {
            const uint64_t replaced = older->sequence;
            // The merged write keeps the first stamp, so the delay is measured from the start of a
            // drag.
            write.queuedAt = older->queuedAt;
            queued_.erase(older);
            // The replaced write never reaches the effect thread, so it leaves the overlay too.
            unconfirmed_.erase(std::remove_if(unconfirmed_.begin(), unconfirmed_.end(),
                                              [&](const ParameterWrite& sent) { return sent.sequence == replaced; }),
                               unconfirmed_.end());
        }
    }
    unconfirmed_.push_back(write);
    queued_.push_back(std::move(write));
}

void ParameterMirror::follow(ParameterReadback&& readback) {
    // Records only come with a changed generation; an empty list keeps the current records.
    if (readback.metadataGeneration != metadataGeneration_ && !readback.records.empty()) {
        records_ = std::move(readback.records);
        metadataGeneration_ = readback.metadataGeneration;
    }
    values_ = std::move(readback.values);
    texts_ = std::move(readback.texts);
    displays_ = std::move(readback.displays);
    spectrum_ = std::move(readback.spectrum);
    // The maximum keeps writesSeen() from going back.
    seen_ = std::max(seen_, readback.appliedThrough);
    // What the plug-in has seen now reads back as it answered (it may have changed it itself).
    size_t confirmed = 0;
    // unconfirmed_ is in rising sequence order, so the confirmed writes are a prefix. For example,
    // with sequences 3, 4 and 6 and appliedThrough 5, writes 3 and 4 go and 6 stays laid over.
    while (confirmed < unconfirmed_.size() && unconfirmed_[confirmed].sequence <= readback.appliedThrough)
        ++confirmed;
    unconfirmed_.erase(unconfirmed_.begin(), unconfirmed_.begin() + static_cast<std::ptrdiff_t>(confirmed));
}

std::vector<ParameterWrite> ParameterMirror::takeWrites() {
    std::vector<ParameterWrite> writes;
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap leaves queued_ empty for the next batch and keeps the oldest-first order.
    writes.swap(queued_);
    return writes;
}

}  // namespace live
