#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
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

binding::ArrayRun run_interruptibly(
    const std::function<binding::ArrayRun(const binding::Poll&)>& run,
    const std::function<void(std::int64_t, std::int64_t)>& progress) {
  binding::ArrayRun out;
  std::optional<py::error_already_set> raised;  // progress's, kept for after the join
  {
    py::gil_scoped_release free;
    out = run([&](std::int64_t done, std::int64_t total) {
      py::gil_scoped_acquire held;
      if (PyErr_CheckSignals() != 0) return true;
      if (!progress) return false;
      try {
        progress(done, total);
      } catch (py::error_already_set& e) {
        raised.emplace(std::move(e));
        return true;
      }
      return false;
    });
  }
  if (out.interrupted) {
    if (raised) {
      py::error_already_set e = std::move(*raised);
      raised.reset();
      throw e;
    }
    throw py::error_already_set();
  }
  return out;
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
