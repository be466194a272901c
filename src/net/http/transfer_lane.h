#pragma once

#include <functional>
#include <memory>

#include "net/http/transfer.h"

namespace fernwick::net::http {

/// One request of a lane and the sink that takes its answer.
struct LaneRequest {
  HttpRequest request;
  std::shared_ptr<ResponseSink> sink;
};

/// Hands one transfer thread its requests one after another: as soon as a request has ended
/// the thread tells the feed how and asks it for the next, there and then, so a series of
/// downloads costs no hand-off to an awaiting coroutine and back per request. The client's
/// rules hold for every request as for send(): the host map, redirects followed by the client,
/// the proxy. The calls come from the transfer thread, one at a time: they must be quick, must
/// not throw and must not block on the runtime.
class LaneFeed {
 public:
  enum class Next {
    kRequest,  ///< `next` filled in the request to send
    kWait,     ///< none yet: ask again once the function handed to on_wakeable is called
    kDone,     ///< the lane ends
  };

  virtual ~LaneFeed() = default;
  /// The function that has a waiting lane ask again, callable from any thread (a wake of a
  /// lane that is not waiting does nothing); handed over before the first next().
  virtual void on_wakeable(std::function<void()> wake) = 0;
  /// The next request, or why there is none.
  virtual Next next(LaneRequest& next) = 0;
  /// How the request handed out last ended, after its sink's on_end: the answer (after the
  /// redirects the lane followed) or the failure; "cancelled" when the lane was cancelled.
  virtual void ended(TransferResult result) = 0;
};

}  // namespace fernwick::net::http
