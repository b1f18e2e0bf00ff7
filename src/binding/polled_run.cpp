/*
 * Starts the run on a worker and wakes every 50 ms to poll until the worker sets the done flag
 * under the mutex. The result and any exception stay in locals of the calling thread, which reads
 * them only once the work has ended.
 */
#include "binding/polled_run.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace dk::binding {

PolledEnd run_polled(const std::function<RunEnd(const std::atomic<bool>*)>& run,
                     const std::function<bool()>& poll) {
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  PolledEnd out;
  std::exception_ptr error;
  auto work = [&] {
    try {
      out.end = run(&stop);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_one();
  };
  std::thread worker;
  try {
    worker = std::thread(work);
  } catch (const std::system_error&) {
    work();  // no thread to be had: the run here, without interrupts
  }
  if (worker.joinable()) {
    std::unique_lock<std::mutex> lock(m);
    while (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
      // Once stopped, only the waiting goes on; poll is not asked again.
      if (out.interrupted) continue;
      // Released so that the worker can report its end while poll runs.
      lock.unlock();
      bool stop_now = false;
      try {
        stop_now = poll();
      } catch (...) {
        stop_now = true;  // a poll that fails stops the run all the same
      }
      if (stop_now) {
        out.interrupted = true;
        stop.store(true);
      }
      lock.lock();
    }
    lock.unlock();
    worker.join();
  }
  // After an interrupt the run's own exception is dropped and the interruption reported instead.
  if (error && !out.interrupted) std::rethrow_exception(error);
  return out;
}

}  // namespace dk::binding
