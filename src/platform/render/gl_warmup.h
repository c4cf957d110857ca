#pragma once
// Pixel code compiled ahead, on other threads. A software rasteriser (llvmpipe)
// compiles each drawing state's pixel code at the first draw that uses it, tens of
// milliseconds each, one after another on the drawing thread, and keeps what it
// compiled in its shader cache on disk. Each warm-up job draws one such state once
// in a context of its own (the window's config, a small pbuffer) on a worker
// thread, so the drawing thread, when it gets there, finds the code in that cache
// instead of compiling it. Only where that pays: an EGL context on llvmpipe, with
// cores to spare.
//
// A job must draw exactly as the real draw does (the same programs, vertex layout,
// state and kind of texture), or the driver keys its code differently and the real
// draw compiles its own: the code that draws and its job share functions. Of a
// pipeline of separate stages the driver keys each stage alone, so a job may draw
// one stage beside a cheap stand-in for the other.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class GlWarmup {
 public:
  struct Job {
    std::string name;
    // What the job's state is made of (its shaders' sources, its code's build): a
    // job done once for the same version and driver is not done again (the
    // driver's cache has it), so later starts pay nothing for the warm-up.
    std::string version;
    // GL calls that draw the state once, in a fresh current context of the kind
    // of the window's.
    std::function<void()> draw;
  };

  GlWarmup() = default;
  GlWarmup(const GlWarmup&) = delete;
  GlWarmup& operator=(const GlWarmup&) = delete;
  ~GlWarmup();  // waits for the jobs that run, drops the others

  // Where the current context allows it (and the driver's shader cache is on),
  // queues the jobs not done before, in order
  // (`ahead`: before those queued already, and those of them queued already with
  // them), for up to `workers` threads (by default
  // the cores this process may use but the drawing thread's, at most six, and none
  // on two cores or fewer: the drawing thread and the rasteriser's need them). Returns how many
  // were queued. `any_driver` takes an EGL context on any driver (tests).
  std::size_t start(std::vector<Job> jobs, bool ahead = false, std::size_t workers = 0,
                    bool any_driver = false);

  // Before the first draw that needs the state `name`: returns once its job has
  // drawn. A job not started yet is taken off the queue (the draw compiles its own
  // code, no sooner by waiting); an unknown name returns at once.
  void wait(const std::string& name);

  // Whether the job `name` is queued or drawing (wait() would block or compile).
  bool pending(const std::string& name);

  // Drops the jobs not started and waits for those that run (their contexts are
  // gone after it). The window's display must outlive this.
  void finish();

  // The one the window's drawing uses.
  static GlWarmup& shared();

 private:
  enum class State { queued, running, done };
  void work();
  void stamp(const std::string& name);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, State> state_;         // by job name
  std::map<std::string, std::string> stamps_;  // by job name: its file in the cache
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  std::size_t working_ = 0;  // threads still taking jobs
  void* display_ = nullptr;  // EGLDisplay, EGLConfig
  void* config_ = nullptr;
};

}  // namespace engine
