#include "Platform/Database/ReadAhead.h"

#include <algorithm>
#include <system_error>

namespace kv::platform::paradox {

ReadAhead::ReadAhead(int segments, int window, Load load)
    : segments_(segments), slots_(static_cast<size_t>(std::clamp(std::min(window, segments), 1, 1 << 16))),
      load_(std::move(load)) {
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  try {
    for (unsigned k = 0; k + 1 < cores && k < slots_.size(); ++k)
      workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) { // no more threads to be had: fewer workers, or none
  }
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  work_.notify_all();
}

const std::string* ReadAhead::take(int segment) {
  // The segment taken last stays put until another is taken: no worker may write its slot.
  if (segment == taken_ && taken_ >= 0) return &slotOf(segment).bytes;
  std::unique_lock lock(m_);
  if (segment < low_ || segment >= low_ + window() || segment >= segments_) return nullptr;
  // Each segment the window moves on by is room for one more load. Workers are woken one each:
  // waking them all for one load costs more than a short load.
  for (int more = std::min(segment - low_, static_cast<int>(workers_.size())); more > 0; --more)
    work_.notify_one();
  low_ = segment;
  taken_ = -1; // the slot of the one taken before may be loaded again, even if this take raises
  Slot& slot = slotOf(segment);
  // A slot still being filled with an earlier segment is waited for, never written beside it.
  waiting_ = true;
  ready_.wait(lock, [&] {
    return (slot.segment == segment && slot.state == Slot::kReady) ||
           (next_ <= segment && slot.state != Slot::kLoading);
  });
  waiting_ = false;
  if (slot.segment != segment) {
    next_ = segment; // those before it are no longer wanted
    loadNext(lock);
  }
  if (slot.error) std::rethrow_exception(slot.error);
  taken_ = segment;
  return &slot.bytes;
}

bool ReadAhead::due() const {
  return next_ < segments_ && next_ < low_ + window() &&
         slots_[next_ % slots_.size()].state != Slot::kLoading;
}

void ReadAhead::loadNext(std::unique_lock<std::mutex>& lock) {
  const int segment = next_++;
  Slot& slot = slotOf(segment);
  slot.state = Slot::kLoading;
  slot.segment = segment;
  slot.error = nullptr;
  lock.unlock();
  std::exception_ptr error;
  try {
    load_(segment, slot.bytes);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  slot.error = error;
  slot.state = Slot::kReady;
  if (waiting_) ready_.notify_one();
  // The next load may have waited for this slot.
  if (due()) work_.notify_one();
}

void ReadAhead::work() {
  std::unique_lock lock(m_);
  while (true) {
    work_.wait(lock, [&] { return stop_ || due(); });
    if (stop_) return;
    loadNext(lock);
  }
}

} // namespace kv::platform::paradox
