#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace dk::python {

namespace py = pybind11;

RunEnd run_interruptibly(const std::function<RunEnd(const std::atomic<bool>*)>& run,
                         const std::function<void()>& tick) {
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  RunEnd end = RunEnd::Finished;
  std::exception_ptr error;
  bool interrupted = false;
  std::optional<py::error_already_set> raised;  // a tick's, kept for after the join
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
      while (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
        if (interrupted) continue;
        lock.unlock();
        {
          py::gil_scoped_acquire held;
          if (PyErr_CheckSignals() != 0) {
            interrupted = true;
          } else if (tick) {
            try {
              tick();
            } catch (py::error_already_set& e) {
              raised.emplace(std::move(e));
              interrupted = true;
            }
          }
          if (interrupted) stop.store(true);
        }
        lock.lock();
      }
      lock.unlock();
      worker.join();
    }
  }
  if (interrupted) {
    if (raised) {
      py::error_already_set e = std::move(*raised);
      raised.reset();
      throw e;
    }
    throw py::error_already_set();
  }
  if (error) std::rethrow_exception(error);
  return end;
}

}  // namespace dk::python
