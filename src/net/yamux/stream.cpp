/*
 * Forwards each stream call to the shared connection together with this stream's state, and lets
 * go of the stream when its handle is dropped or overwritten.
 */
#include "net/yamux/stream.h"

#include "net/yamux/connection.h"

namespace fernwick::net::yamux {

namespace asio = boost::asio;

Stream::Stream(std::shared_ptr<detail::Connection> connection,
               std::shared_ptr<detail::StreamState> state)
    : connection_(std::move(connection)), state_(std::move(state)) {}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    // The stream held so far is let go first; just replacing the pointers would leave it open in
    // the session.
    release();
    connection_ = std::move(other.connection_);
    state_ = std::move(other.state_);
  }
  return *this;
}

Stream::~Stream() { release(); }

void Stream::release() {
  // A moved-from handle has null pointers and nothing to let go.
  if (connection_ && state_) connection_->release(*state_);
}

std::uint32_t Stream::id() const { return state_->id; }

asio::awaitable<std::expected<std::size_t, std::string>> Stream::read_some(std::span<char> into) {
  return connection_->read(*state_, into);
}

asio::awaitable<std::optional<std::string>> Stream::write(std::string_view bytes) {
  return connection_->write(*state_, bytes);
}

std::size_t Stream::unread() const { return connection_->unread(*state_); }

std::optional<std::string> Stream::close_write() { return connection_->close_write(*state_); }

void Stream::reset() { connection_->reset(*state_); }

}  // namespace fernwick::net::yamux
