#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/headless/headless_runtime.h"

// A content folder in the temporary folder with two scenes, "Good" (good.json)
// and a second one (its name and file given), and an engine on it.
struct TwoScenes {
  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> e;
  TwoScenes(const std::string& tag, const std::string& second, const std::string& file,
            const std::string& good, const std::string& other) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("kerbside-" + tag + "-" + std::to_string(getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/build.json")
        << R"([{"name": "Good", "file": "good.json"}, )"
        << R"({"name": ")" << second << R"(", "file": ")" << file << R"("}])";
    write("good.json", good);
    write(file, other);
    engine::HeadlessOptions h;
    h.content_dir = dir.string();
    e = engine::make_headless_engine(h);
  }
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(dir / "scenes" / file) << text;
  }
  ~TwoScenes() { std::filesystem::remove_all(dir); }
};
