#include "core/unbound_executor.h"

namespace fernwick {

boost::asio::io_context::executor_type unbound_executor() {
  // Deliberately leaked: objects bound to it may be destroyed during static destruction.
  static auto* const context = new boost::asio::io_context(1);
  return context->get_executor();
}

}  // namespace fernwick
