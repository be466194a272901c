#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

namespace fernwick {

/// A few io_contexts, each run by one thread of its own: what runs on a lane runs on that one
/// thread, so a completion there resumes its task on the thread that saw it complete and wakes
/// no other (on a context that many threads run, the thread that wakes from the kernel first
/// wakes another to wait in its place). For servers whose connections each live on one lane;
/// work from elsewhere reaches a lane by posting to it.
///
/// A lane with nothing to run sleeps at once: it never polls, so it takes no core that another
/// thread could use (a wake-up costs less than the cores a poll would keep). A lane's thread
/// starts when the lane is first handed out, so an idle process keeps only the lanes it used.
class IoLanes {
 public:
  /// `count` lanes, at least one; the first one's thread starts here. Throws fernwick::Error
  /// ("Failed building the Runtime") when it cannot be started.
  explicit IoLanes(unsigned count = default_count());
  /// stop(), then destroys the contexts with the work still queued on them, every lane's work
  /// before any lane, unless keep() was called.
  ~IoLanes();
  IoLanes(const IoLanes&) = delete;
  IoLanes& operator=(const IoLanes&) = delete;

  /// Lane `index` (modulo the count), its thread started if it was not; safe from any thread.
  /// A lane whose thread cannot be started is passed over for the first one.
  boost::asio::any_io_executor lane(std::size_t index);
  /// The next lane in turn, from the first on.
  boost::asio::any_io_executor next();
  std::size_t size() const { return lanes_.size(); }
  /// A lane apart, never handed out by lane() or next(), for a server's door (its accept loop),
  /// so that a crowd at the door never holds up the connections the other lanes serve; its
  /// thread, named "door", starts at the first call. Safe from any thread.
  boost::asio::any_io_executor door();

  /// Stops every lane and joins its thread; work still queued stays until destruction, and
  /// lanes handed out later run nothing. Safe more than once.
  void stop();
  /// Whether work on another thread (detail::BlockingInFlight) will still hand its outcome to
  /// one of the lanes.
  bool awaited() const;
  /// Keeps the lanes, stopped, until the process ends instead of destroying them: for such work,
  /// which may post to them after this object has gone.
  void keep();

  /// One lane per two of the cores this process may run on (usable_cores()), at least one and
  /// at most four: a lane serves many connections and the page keeps only a few, and the other
  /// half of the cores stays with those who call (the page's own processes, a client), which a
  /// lane per core left short under load (a call then waited for its lane to get a core).
  static unsigned default_count();

 private:
  struct Lane;
  // With mutex_ held; false when the lane's thread could not be started.
  bool start(Lane& lane);
  static void keep_until_exit(std::vector<std::unique_ptr<Lane>> lanes);

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::unique_ptr<Lane> door_;
  std::atomic<std::size_t> turn_{0};
  std::mutex mutex_;
  bool stopped_ = false;
  bool kept_ = false;
};

}  // namespace fernwick
