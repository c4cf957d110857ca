#include "platform/web/web_page.h"

#include <GLES3/gl3.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

// Defined in web_library.js.
extern "C" {
void kerbside_page_error(const char* line);
void kerbside_page_problem(const char* line);
void kerbside_page_closed();
void kerbside_page_first_frame();
void kerbside_page_persist();
void kerbside_page_set_replay(const char* text);
// The last refusal of the browser's store (empty when the last copy worked).
void kerbside_page_store_problem(char* buffer, int size);
}

namespace engine::web {

namespace {

std::function<bool()>& frame_fn() {
  static std::function<bool()> fn;
  return fn;
}

std::function<std::string(const std::string&)>& command_fn() {
  static std::function<std::string(const std::string&)> fn;
  return fn;
}

// The last frames' times (ms), each finished on the GPU when `finish_frames`: what
// the page's "frames" command reports (the browser benchmark).
std::vector<double>& frame_times() {
  static std::vector<double> t;
  return t;
}
bool finish_frames = false;
constexpr std::size_t kKeptFrames = 600;

void one_frame() {
  static bool first = true;
  const double start = emscripten_get_now();
  const bool go_on = frame_fn()();
  if (finish_frames) glFinish();
  auto& times = frame_times();
  if (times.size() == kKeptFrames) times.erase(times.begin());
  times.push_back(emscripten_get_now() - start);
  if (first) {
    first = false;
    kerbside_page_first_frame();
  }
  if (!go_on) {
    emscripten_cancel_main_loop();
    kerbside_page_closed();
  }
}

class BrowserBacking final : public SettingsBacking {
 public:
  explicit BrowserBacking(std::unique_ptr<SettingsBacking> store) : store_(std::move(store)) {}
  std::vector<std::pair<std::string, std::int32_t>> load_all() override {
    return store_->load_all();
  }
  std::vector<std::string> opening_notes() override {
    auto notes = store_->opening_notes();
    if (std::string p = problem(); !p.empty())
      notes.push_back("this browser does not keep progress: " + p);
    return notes;
  }
  std::vector<StoredRecord> load_records() override { return store_->load_records(); }
  void write(const std::string& key, std::int32_t value) override {
    store_->write(key, value);
    copy_on();
  }
  void write_record(const StoredRecord& record) override {
    store_->write_record(record);
    copy_on();
  }

 private:
  // Asked after every commit; a copy still running takes this one in its next round.
  static void copy_on() {
    kerbside_page_persist();
    if (std::string p = problem(); !p.empty())
      throw SettingsError("this browser refused to keep progress (" + p + ")");
  }
  static std::string problem() {
    char line[512] = {};
    kerbside_page_store_problem(line, sizeof line);
    return line;
  }
  std::unique_ptr<SettingsBacking> store_;
};

}  // namespace

void run_frames(std::function<bool()> frame) {
  frame_fn() = std::move(frame);
  // 0: the browser's own rate (requestAnimationFrame); no simulated infinite loop,
  // so main() returns and the page goes on.
  emscripten_set_main_loop(one_frame, 0, 0);
}

void show_error(const std::string& line) {
  kerbside_page_error(line.c_str());
}

void show_problem(const std::string& line) {
  kerbside_page_problem(line.c_str());
}

std::unique_ptr<SettingsBacking> keep_in_browser(std::unique_ptr<SettingsBacking> store) {
  return std::make_unique<BrowserBacking>(std::move(store));
}

void set_address_replay(const std::string& text) {
  kerbside_page_set_replay(text.c_str());
}

void set_command_handler(std::function<std::string(const std::string&)> handler) {
  command_fn() = std::move(handler);
}

}  // namespace engine::web

// The page's script hook: Module.ccall('kerbside_web_command', 'string', ['string'], [line]).
// Besides the game's own lines (DesktopGame::command): "frames" gives the median
// and 90th percentile of the frames timed since "frames reset" ("N MEDIAN P90", ms);
// "frames finish" makes each frame wait for the GPU (as the desktop benchmark does).
extern "C" EMSCRIPTEN_KEEPALIVE const char* kerbside_web_command(const char* line) {
  static std::string answer;
  const std::string text = line ? line : "";
  auto& times = engine::web::frame_times();
  if (text == "frames reset" || text == "frames finish") {
    times.clear();
    engine::web::finish_frames = text == "frames finish";
    answer = "ok";
  } else if (text == "frames") {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    char out[96] = "0 0 0";
    if (!sorted.empty())
      std::snprintf(out, sizeof out, "%zu %.3f %.3f", sorted.size(), sorted[sorted.size() / 2],
                    sorted[sorted.size() * 9 / 10]);
    answer = out;
  } else {
    auto& fn = engine::web::command_fn();
    answer = fn ? fn(text) : "error: the game has not started";
  }
  return answer.c_str();
}
