// Warm-up jobs: each draws on a context of its own (the window's config) on another
// thread, is waited for by name, is taken back by its draw while still queued, and
// is not done again for the same version.
#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "es_window_test.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_warmup.h"
#include "platform/ui/ui_canvas.h"

namespace {

namespace fs = std::filesystem;
using engine::GlWarmup;

class Warmup : public EsWindowTest {
 protected:
  Warmup() : EsWindowTest("warmup") {}
  void SetUp() override {
    EsWindowTest::SetUp();
    if (IsSkipped()) return;
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) GTEST_SKIP() << "not an EGL context";
  }
};

// What a job saw of its context: another one than the window's, on another thread,
// drawing into its own surface.
struct Seen {
  std::atomic<int> runs{0};
  std::atomic<bool> own_context{false}, other_thread{false}, drew{false};
};

// A job is taken back when its draw comes first: these tests let it start.
void until_run(const Seen& seen, int runs) {
  for (int i = 0; i < 1000 && seen.runs < runs; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

GlWarmup::Job clearing_job(const std::string& name, const std::string& version, Seen* seen,
                           EGLContext window_context, std::thread::id main_thread) {
  return {name, version, [=] {
            const EGLContext c = eglGetCurrentContext();
            seen->own_context = c != EGL_NO_CONTEXT && c != window_context;
            seen->other_thread = std::this_thread::get_id() != main_thread;
            glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            unsigned char px[4] = {};
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            seen->drew = px[0] == 255 && px[1] == 0;
            ++seen->runs;
          }};
}

TEST_F(Warmup, JobsDrawInContextsOfTheirOwnOnceForEachVersion) {
  const EGLContext window_context = eglGetCurrentContext();
  const auto main_thread = std::this_thread::get_id();
  Seen seen;
  {
    GlWarmup w;
    ASSERT_EQ(w.start({clearing_job("a", "1", &seen, window_context, main_thread)}, false, 2, true),
              1u);
    until_run(seen, 1);
    w.wait("a");
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(seen.own_context);
    EXPECT_TRUE(seen.other_thread);
    EXPECT_TRUE(seen.drew);
    w.wait("no such job");  // returns at once
    // The window's context is still the current one here.
    EXPECT_EQ(eglGetCurrentContext(), window_context);
  }
  GlWarmup later;  // a later start of the game
  EXPECT_EQ(
      later.start({clearing_job("a", "1", &seen, window_context, main_thread)}, false, 2, true),
      0u);
  EXPECT_EQ(
      later.start({clearing_job("a", "2", &seen, window_context, main_thread)}, false, 2, true),
      1u);
  until_run(seen, 2);
  later.wait("a");
  EXPECT_EQ(seen.runs, 2);
  // Not where the driver keeps no code: with its cache off, ...
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  GlWarmup uncached;
  EXPECT_EQ(
      uncached.start({clearing_job("c", "1", &seen, window_context, main_thread)}, false, 2, true),
      0u);
  unsetenv("MESA_SHADER_CACHE_DISABLE");
  // ... nor on a driver other than llvmpipe (unless asked): a GPU needs none of this.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer && !std::string(renderer).starts_with("llvmpipe")) {
    GlWarmup gpu;
    EXPECT_EQ(gpu.start({clearing_job("b", "1", &seen, window_context, main_thread)}), 0u);
  }
}

TEST_F(Warmup, QueuedJobsRunInOrderOrAreTakenBackByTheirDraw) {
  std::promise<void> release, blocking, last;
  std::shared_future<void> released = release.get_future().share();
  std::mutex m;
  std::vector<std::string> order;
  auto job = [&](const std::string& name) {
    return GlWarmup::Job{name, "1", [&, name] {
                           if (name == "block") {
                             blocking.set_value();
                             released.wait();
                           }
                           std::lock_guard lock(m);
                           order.push_back(name);
                           if (name == "first") last.set_value();
                         }};
  };
  GlWarmup w;
  // One worker, held by the first job: the others wait in the queue.
  ASSERT_EQ(w.start({job("block"), job("late"), job("taken")}, false, 1, true), 3u);
  blocking.get_future().wait();
  EXPECT_TRUE(w.pending("block"));  // drawing
  EXPECT_TRUE(w.pending("taken"));  // queued
  EXPECT_FALSE(w.pending("no such job"));
  // Ahead of those queued, with one of them brought forward in the new order.
  ASSERT_EQ(w.start({job("late"), job("first")}, true, 1, true), 1u);
  // Still queued: its draw compiles its own code; the job goes.
  w.wait("taken");
  EXPECT_FALSE(w.pending("taken"));
  release.set_value();
  last.get_future().wait();
  w.wait("first");  // done: at once
  EXPECT_FALSE(w.pending("first"));
  w.finish();
  EXPECT_EQ(order, (std::vector<std::string>{"block", "late", "first"}));
}

// The game's own jobs, as its workers run them: each draws its state without a GL
// error (a job whose stages do not match draws nothing, and compiles nothing).
TEST_F(Warmup, TheViewsAndTheInterfacesJobsDrawWithoutErrors) {
  std::vector<GlWarmup::Job> jobs = engine::GlRenderer::warmup_jobs();
  for (auto& j : engine::UiCanvas::warmup_jobs()) jobs.push_back(std::move(j));
  std::mutex m;
  std::map<std::string, GLenum> errors;
  for (auto& j : jobs)
    j.draw = [&, name = j.name, draw = std::move(j.draw)] {
      draw();
      glFinish();
      const GLenum e = glGetError();
      std::lock_guard lock(m);
      errors[name] = e;
    };
  const std::size_t n = jobs.size();
  GlWarmup w;
  ASSERT_EQ(w.start(std::move(jobs), false, 2, true), n);
  for (int i = 0; i < 3000; ++i) {
    {
      std::lock_guard lock(m);
      if (errors.size() == n) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  w.finish();
  ASSERT_EQ(errors.size(), n);
  for (const auto& [name, e] : errors) EXPECT_EQ(e, static_cast<GLenum>(GL_NO_ERROR)) << name;
}

}  // namespace
