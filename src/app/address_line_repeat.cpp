/*
 * Writes a line to the console again once a quiet spell has followed a record. start hooks
 * record_written into the console, each record restarts the timer on the executor, and
 * quiet_reached writes the line when the timer runs out. The console's hook holds only a weak
 * pointer, so it does not keep the object alive.
 */
#include "app/address_line_repeat.h"

#include <utility>

#include <boost/asio/post.hpp>

#include "platform/console_sink.h"

namespace fernwick::app {

namespace asio = boost::asio;

std::shared_ptr<AddressLineRepeat> AddressLineRepeat::start(asio::any_io_executor executor,
                                                            platform::ConsoleSink& console,
                                                            std::string line,
                                                            std::function<bool()> still_opens,
                                                            std::chrono::milliseconds quiet) {
  // The constructor is private, so std::make_shared cannot be used here.
  std::shared_ptr<AddressLineRepeat> repeat(new AddressLineRepeat(
      std::move(executor), console, std::move(line), std::move(still_opens), quiet));
  console.on_record_written([weak = std::weak_ptr(repeat)] {
    if (const auto self = weak.lock()) self->record_written();
  });
  return repeat;
}

AddressLineRepeat::AddressLineRepeat(asio::any_io_executor executor,
                                     platform::ConsoleSink& console, std::string line,
                                     std::function<bool()> still_opens,
                                     std::chrono::milliseconds quiet)
    : executor_(std::move(executor)),
      console_(console),
      line_(std::move(line)),
      still_opens_(std::move(still_opens)),
      quiet_(quiet),
      timer_(executor_) {}

void AddressLineRepeat::stop() {
  // The exchange lets only the first call remove the hook.
  if (stopped_.exchange(true)) return;
  console_.on_record_written({});
}

void AddressLineRepeat::record_written() {
  if (stopped_) return;
  // Records may come from any thread, but the timer belongs to the executor's thread, so the
  // restart is posted there.
  asio::post(executor_, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self || self->stopped_) return;
    // A new deadline cancels the wait for the old one: only a whole quiet spell gets through.
    self->timer_.expires_after(self->quiet_);
    // With a quiet time of 3 s, records at seconds 0 and 2 lead to one line at second 5; the first
    // wait ends with an error and writes nothing.
    self->timer_.async_wait([weak](boost::system::error_code error) {
      if (error) return;
      if (const auto again = weak.lock()) again->quiet_reached();
    });
  });
}

void AddressLineRepeat::quiet_reached() {
  // Checked again because stop may have run after the timer's completion was already queued.
  if (stopped_ || !still_opens_()) return;
  console_.write_line(line_);
}

}  // namespace fernwick::app
