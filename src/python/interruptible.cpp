#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace dk::python {

namespace py = pybind11;

namespace {

// With `lock` held and the GIL free: waits until `done`, letting Python's
// signal handlers run every 50 ms; true, at once, where one raises.
bool wait_or_signal(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                    const bool& done) {
  while (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
    lock.unlock();
    bool raised = false;
    {
      py::gil_scoped_acquire held;
      raised = PyErr_CheckSignals() != 0;
    }
    lock.lock();
    if (raised) return true;
  }
  return false;
}

}  // namespace

RunEnd run_interruptibly(const std::function<RunEnd(const std::atomic<bool>*)>& run) {
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  RunEnd end = RunEnd::Finished;
  std::exception_ptr error;
  bool interrupted = false;
  {
    py::gil_scoped_release free;
    auto work = [&] {
      try {
        end = run(&stop);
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
      work();  // no thread to be had: the run here, without Ctrl-C
    }
    if (worker.joinable()) {
      std::unique_lock<std::mutex> lock(m);
      if (wait_or_signal(lock, cv, done)) {
        interrupted = true;
        stop.store(true);
        cv.wait(lock, [&] { return done; });
      }
      lock.unlock();
      worker.join();
    }
  }
  if (interrupted) throw py::error_already_set();
  if (error) std::rethrow_exception(error);
  return end;
}

void wait_interruptibly(std::function<void()> work) {
  // Shared with the thread, which may outlive this call.
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
  };
  const auto state = std::make_shared<State>();
  bool raised = false;
  {
    py::gil_scoped_release free;
    auto body = [state, work = std::move(work)] {
      try {
        work();
      } catch (...) {
        state->error = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(state->m);
      state->done = true;
      state->cv.notify_one();
    };
    try {
      std::thread(body).detach();
    } catch (const std::system_error&) {
      body();  // no thread to be had: here, without Ctrl-C
    }
    std::unique_lock<std::mutex> lock(state->m);
    raised = wait_or_signal(lock, state->cv, state->done);
  }
  if (raised) throw py::error_already_set();
  if (state->error) std::rethrow_exception(state->error);
}

}  // namespace dk::python
