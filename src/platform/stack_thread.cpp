/*
 * Runs a callable on a pthread whose stack size the caller chooses, and blocks until it ends. The
 * ThreadWork record sits on the caller's stack, taking the work in and an exception out; the join
 * keeps it alive while the thread uses it and makes the stored failure visible afterwards.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <exception>
#include <string>

namespace fernwick::platform {
namespace {

struct ThreadWork {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* run_work(void* argument) {
  auto* job = static_cast<ThreadWork*>(argument);
  try {
    (*job->work)();
  } catch (...) {
    // An exception that left a pthread start routine would end the process, so it is parked here
    // for the caller to rethrow.
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool run_on_stack_thread(std::size_t stack_bytes, std::string_view name,
                         const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  ThreadWork job{&work, nullptr};
  pthread_t thread;
  // A size the system refuses, such as one below its minimum, skips the creation.
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, &run_work, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  // The name only helps a debugger; a name the system refuses changes nothing.
  pthread_setname_np(thread, std::string(name.substr(0, 15)).c_str());
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return true;
}

std::size_t current_thread_stack_size() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  std::size_t size = 0;
  if (pthread_attr_getstacksize(&attributes, &size) != 0) size = 0;
  pthread_attr_destroy(&attributes);
  return size;
}

}  // namespace fernwick::platform
