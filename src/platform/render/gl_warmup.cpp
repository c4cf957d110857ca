#include "platform/render/gl_warmup.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>

#include "platform/render/disk_cache.h"
#include "platform/render/gl_program.h"

namespace engine {

namespace {

constexpr std::size_t kMostWorkers = 6;  // each holds a context: memory, not only cores

std::size_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Mesa's switch for its shader cache (true, 1 or yes turn it off): without that
// cache a job's code is lost to the frame, which would only wait for it.
bool driver_cache_off() {
  const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
  if (!off) return false;
  const std::string v = off;
  return v == "1" || v == "true" || v == "yes";
}

std::string gl_text(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

}  // namespace

GlWarmup::~GlWarmup() {
  finish();
}

GlWarmup& GlWarmup::shared() {
  static GlWarmup warmup;
  return warmup;
}

std::size_t GlWarmup::start(std::vector<Job> jobs, bool ahead, std::size_t workers,
                            bool any_driver) {
#ifdef __EMSCRIPTEN__
  return 0;  // a page has one thread, and WebGL compiles as it likes
#endif
  // Only llvmpipe compiles per state and keeps what it compiled on disk; a GPU's
  // driver has its own ways, and a GLX window has no EGL context to copy.
  const std::string renderer = gl_text(GL_RENDERER);
  if (!any_driver && renderer.find("llvmpipe") == std::string::npos) return 0;
  if (workers == 0) workers = std::min(kMostWorkers, usable_cores() > 2 ? usable_cores() - 1 : 0);
  if (workers == 0 || jobs.empty() || driver_cache_off()) return 0;
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLContext current = eglGetCurrentContext();
  if (display == EGL_NO_DISPLAY || current == EGL_NO_CONTEXT) return 0;
  EGLint id = 0, api = 0, surfaces = 0, found = 0;
  EGLConfig config = nullptr;
  eglQueryContext(display, current, EGL_CONFIG_ID, &id);
  eglQueryContext(display, current, EGL_CONTEXT_CLIENT_TYPE, &api);
  // The same config gives the same colour and depth formats, which the pixel code
  // is keyed by. ES contexts only: the desktop fallback is for drivers without ES 3.
  const EGLint want[] = {EGL_CONFIG_ID, id, EGL_NONE};
  if (api != EGL_OPENGL_ES_API || !eglChooseConfig(display, want, &config, 1, &found) ||
      found != 1 || !eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &surfaces) ||
      !(surfaces & EGL_PBUFFER_BIT))
    return 0;
  const std::string driver = gl_text(GL_VENDOR) + '\0' + renderer + '\0' + gl_text(GL_VERSION);
  std::lock_guard lock(mutex_);
  display_ = display;
  config_ = config;
  std::deque<Job> fresh;
  std::size_t queued = 0;
  for (Job& job : jobs) {
    if (const auto known = state_.find(job.name); known != state_.end()) {
      // Queued already: brought forward with the others when they go ahead.
      const auto waiting = std::find_if(queue_.begin(), queue_.end(),
                                        [&](const Job& j) { return j.name == job.name; });
      if (ahead && waiting != queue_.end()) {
        fresh.push_back(std::move(*waiting));
        queue_.erase(waiting);
      }
      continue;
    }
    const std::string stamp = "warm-" + cache_key(job.name + '\0' + job.version + '\0' + driver);
    std::vector<char> none;
    if (read_cached(stamp, &none)) continue;  // done by an earlier start
    stamps_[job.name] = stamp;
    state_[job.name] = State::queued;
    fresh.push_back(std::move(job));
    ++queued;
  }
  queue_.insert(ahead ? queue_.begin() : queue_.end(), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
  for (; working_ < std::min(workers, queue_.size()); ++working_)
    threads_.emplace_back([this] { work(); });
  return queued;
}

void GlWarmup::work() {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  {
    std::lock_guard lock(mutex_);  // a later start() sets them again (to the same)
    display = static_cast<EGLDisplay>(display_);
    config = static_cast<EGLConfig>(config_);
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  gl_store_program_binaries(false);
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                    EGL_NONE};
  const EGLint surface_attribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        --working_;
        break;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
      state_[job.name] = State::running;
    }
    // A fresh context for each job: nothing of another job's state or programs
    // (the driver keys a shader's code by what earlier draws did with it too).
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    EGLSurface surface = context != EGL_NO_CONTEXT
                             ? eglCreatePbufferSurface(display, config, surface_attribs)
                             : EGL_NO_SURFACE;
    bool drawn = false;
    if (surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
      job.draw();
      glFinish();
      drawn = glGetError() == GL_NO_ERROR;
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (drawn) stamp(job.name);
    {
      std::lock_guard lock(mutex_);
      state_[job.name] = State::done;
    }
    changed_.notify_all();
  }
  eglReleaseThread();
}

void GlWarmup::stamp(const std::string& name) {
  std::string file;
  {
    std::lock_guard lock(mutex_);
    file = stamps_[name];
  }
  write_cached(file, {});
}

void GlWarmup::wait(const std::string& name) {
  std::unique_lock lock(mutex_);
  auto it = state_.find(name);
  if (it == state_.end()) return;
  if (it->second == State::queued) {
    // Its draw compiles the code now, which the driver then keeps: the job is done.
    std::erase_if(queue_, [&](const Job& j) { return j.name == name; });
    it->second = State::done;
    lock.unlock();
    changed_.notify_all();
    stamp(name);
    return;
  }
  // Bounded: a job that never returns costs the draw its own compiling, no more.
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return it->second == State::done; });
}

bool GlWarmup::pending(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = state_.find(name);
  return it != state_.end() && it->second != State::done;
}

void GlWarmup::finish() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  std::lock_guard lock(mutex_);
  state_.clear();
  stamps_.clear();
}

}  // namespace engine
