// A file read in segments, mostly one after the other, by a taker that would otherwise wait for each
// to be made ready (an encrypted table's blocks deciphered): workers load the segments in file order
// into a ring of buffers, at most a window's worth from the one taken last on.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::platform::paradox {

class ReadAhead {
public:
  // Fills `into` with segment `segment`, or raises.
  using Load = std::function<void(int segment, std::string& into)>;
  // Starts loading at once, on up to one worker a core but one, no more than `window` of them.
  ReadAhead(int segments, int window, Load load);
  // Stops the workers and waits for the loads under way.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The segment's bytes, loaded here when no worker has begun it; valid until a later segment is
  // taken, and the segments before it are let go. nullptr for a segment outside the window (before
  // the one taken last, or too far beyond it): the taker loads that one itself. Raises what loading
  // the segment raised.
  const std::string* take(int segment);

private:
  struct Slot {
    enum State { kEmpty, kLoading, kReady } state = kEmpty;
    int segment = -1;
    std::string bytes;
    std::exception_ptr error;
  };
  int window() const { return static_cast<int>(slots_.size()); }
  Slot& slotOf(int segment) { return slots_[static_cast<size_t>(segment) % slots_.size()]; }
  // Whether a worker may begin segment next_.
  bool due() const;
  void loadNext(std::unique_lock<std::mutex>& lock);
  void work();

  const int segments_;
  std::vector<Slot> slots_;
  const Load load_;
  std::mutex m_;
  std::condition_variable work_;  // for the workers: a load is due, or they are to stop
  std::condition_variable ready_; // for the taker: a load ended
  bool waiting_ = false;          // whether the taker waits
  int next_ = 0;                  // the first segment nobody has begun
  int low_ = 0;                   // the segment taken last, or about to be
  int taken_ = -1;                // the segment taken last, fit to be given again; the taker's own
  bool stop_ = false;
  std::vector<std::jthread> workers_; // last: joined before the rest goes
};

} // namespace kv::platform::paradox
