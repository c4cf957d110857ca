// The layers hold by the includes: game code reaches the engine only through
// headers that need none of the backends' libraries, a mode's folder reads no
// other mode's headers (what they share is in state/), the engine core looks at
// no layer above it, the desktop runtime none of the headless one's (what both
// use lives below them), the scenario commands' registry stands on the standard
// library alone, component headers leave the registry to their .cpp, and no two
// folders include each other (directly or round a loop).
// The build keeps the libraries PRIVATE; this keeps the headers honest too (a
// header that only forwards to a backend is caught by its .cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kGameFolders = {"ambience", "cargo",   "driving",
                                               "frontend", "parking", "state"};
// Runtimes and stores the game never talks to directly.
const std::vector<std::string> kBackendFolders = {"platform/desktop/", "platform/headless/",
                                                  "platform/sqlite/"};
// Headers of the libraries only backends may use.
const std::regex kBackendLibrary(
    R"(^(SDL|epoxy/|GL/|GLES|EGL/|bullet/|btBullet|BulletCollision/|BulletDynamics/|LinearMath/|sqlite3|stb_))");

// Folders known to include each other, to be pulled apart; any other loop fails.
// None are left.
const std::vector<std::set<std::string>> kKnownLoops = {};

struct Include {
  std::string target;  // as written between the quotes or brackets
  bool system = false;
  int line = 0;
};

// Every file under `root`, by its path relative to root, with its includes.
std::map<std::string, std::vector<Include>> read_tree(const fs::path& root) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
  std::map<std::string, std::vector<Include>> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    auto& includes = tree[fs::relative(entry.path(), root).generic_string()];
    std::ifstream in(entry.path());
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      std::smatch m;
      if (std::regex_search(text, m, include_line)) includes.push_back({m[2], m[1] == "<", n});
    }
  }
  return tree;
}

class Layers {
 public:
  explicit Layers(const fs::path& root) : tree_(read_tree(root)) {}

  // One line per include that breaks a layer: "FILE:LINE includes X (why)".
  std::vector<std::string> violations() {
    std::vector<std::string> out;
    for (const auto& [file, includes] : tree_) {
      const bool game = in_any(file, kGameFolders, true);
      const bool core =
          file.starts_with("platform/core/") || file.starts_with("platform/services/");
      const bool desktop = file.starts_with("platform/desktop/");
      const bool registry = file.starts_with("platform/scenario/");
      for (const auto& inc : includes) {
        const std::string where = file + ":" + std::to_string(inc.line) + " includes " + inc.target;
        if (game && inc.system && std::regex_search(inc.target, kBackendLibrary))
          out.push_back(where + " (a backend's library)");
        else if (game && !inc.system && inc.target.starts_with("platform/") && backend(inc.target))
          out.push_back(where + " (a backend header)");
        else if (game && !inc.system && in_any(inc.target, kGameFolders, true) &&
                 !inc.target.starts_with("state/") &&
                 inc.target.substr(0, inc.target.find('/')) != file.substr(0, file.find('/')))
          out.push_back(where + " (another mode's header; shared state lives in state/)");
        else if (core && !inc.system && inc.target.starts_with("platform/") &&
                 !inc.target.starts_with("platform/core/") &&
                 !inc.target.starts_with("platform/services/"))
          out.push_back(where + " (a layer above the engine core)");
        else if (desktop && !inc.system && inc.target.starts_with("platform/headless/"))
          out.push_back(where + " (the headless runtime; what both runtimes use lives below them)");
        else if (registry && !inc.system && !inc.target.starts_with("platform/scenario/"))
          out.push_back(where +
                        " (the scenario registry; what a command works on is declared, "
                        "not included)");
        else if (inc.target == "platform/core/registry.h" && declares_component(file))
          out.push_back(where + " (a component header needs only component.h)");
      }
    }
    return out;
  }

  // One line per group of folders that include each other round a loop, apart
  // from the known ones: "folders A, B include each other".
  std::vector<std::string> loops() const {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [file, includes] : tree_)
      for (const auto& inc : includes)
        if (!inc.system && inc.target.find('/') != std::string::npos &&
            folder(inc.target) != folder(file))
          edges[folder(file)].insert(folder(inc.target));
    // A folder is in a loop with every folder that reaches it and that it reaches.
    auto reach = [&](const std::string& from) {
      std::set<std::string> seen;
      std::vector<std::string> todo = {from};
      while (!todo.empty()) {
        const std::string f = todo.back();
        todo.pop_back();
        for (const auto& to : edges[f])
          if (seen.insert(to).second) todo.push_back(to);
      }
      return seen;
    };
    std::map<std::string, std::set<std::string>> reaches;
    for (const auto& [f, _] : edges) reaches[f] = reach(f);
    std::set<std::set<std::string>> groups;
    for (const auto& [f, r] : reaches) {
      if (!r.count(f)) continue;
      std::set<std::string> group = {f};
      for (const auto& g : r)
        if (reaches[g].count(f)) group.insert(g);
      groups.insert(group);
    }
    std::vector<std::string> out;
    for (const auto& g : groups) {
      if (std::find(kKnownLoops.begin(), kKnownLoops.end(), g) != kKnownLoops.end()) continue;
      std::string line = "folders ";
      for (const auto& f : g) line += (line.size() > 8 ? ", " : "") + f;
      out.push_back(line + " include each other");
    }
    return out;
  }

 private:
  // platform/core, platform/ui, …; parking, state, …
  static std::string folder(const std::string& file) {
    const auto first = file.find('/');
    if (file.starts_with("platform/")) return file.substr(0, file.find('/', first + 1));
    return file.substr(0, first);
  }

  static bool in_any(const std::string& file, const std::vector<std::string>& folders,
                     bool add_slash) {
    for (const auto& f : folders)
      if (file.starts_with(add_slash ? f + "/" : f)) return true;
    return false;
  }

  // A header that brings in component.h for a component of its own; its .cpp
  // registers the type, so the header has no need of the whole registry.
  bool declares_component(const std::string& file) const {
    if (!file.ends_with(".h")) return false;
    auto it = tree_.find(file);
    for (const auto& inc : it->second)
      if (inc.target == "platform/core/component.h") return true;
    return false;
  }

  // An engine file is a backend's when it lives in a backend folder, includes a
  // backend library or a backend's file, or (a header) its own .cpp does.
  bool backend(const std::string& file) {
    if (auto it = memo_.find(file); it != memo_.end()) return it->second;
    memo_[file] = false;  // a cycle adds nothing
    bool is = in_any(file, kBackendFolders, false);
    if (auto it = tree_.find(file); it != tree_.end())
      for (const auto& inc : it->second)
        is = is ||
             (inc.system ? std::regex_search(inc.target, kBackendLibrary) : backend(inc.target));
    if (file.ends_with(".h")) is = is || backend(file.substr(0, file.size() - 2) + ".cpp");
    return memo_[file] = is;
  }

  std::map<std::string, std::vector<Include>> tree_;
  std::map<std::string, bool> memo_;
};

// The game's names as state/game_names.h spells them.
std::vector<std::string> game_names(const fs::path& header) {
  static const std::regex value(R"re(=\s*"([^"]+)"\s*;)re");
  std::vector<std::string> names;
  std::ifstream in(header);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, value)) names.push_back(m[1]);
  }
  return names;
}

// One line per engine file (under platform/) that writes one of `names` as a
// string of its own: "FILE:LINE names \"X\"". Those files should be handed the name.
std::vector<std::string> engine_files_naming(const fs::path& root,
                                             const std::vector<std::string>& names,
                                             const std::set<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root / "platform")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    if (known.count(file)) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      text = text.substr(0, text.find("//"));  // a comment may say what it is about
      for (const auto& name : names)
        if (text.find('"' + name + '"') != std::string::npos)
          out.push_back(file + ":" + std::to_string(n) + " names \"" + name + "\"");
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Engine files allowed to know game names by string: none. Every engine file is
// handed them (engine::game_names(), filled by state/game_names.cpp); one that
// must spell a name after all is listed here, with the reason.
const std::set<std::string> kStillNaming = {};

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(Layers, HoldInTheSourceTree) {
  Layers layers(fs::path(KERBSIDE_SOURCE_DIR) / "src");
  const auto found = layers.violations();
  EXPECT_TRUE(found.empty()) << joined(found);
  const auto loops = layers.loops();
  EXPECT_TRUE(loops.empty()) << joined(loops);
}

TEST(Layers, NoGameNamesInTheEngine) {
  const fs::path src = fs::path(KERBSIDE_SOURCE_DIR) / "src";
  const auto names = game_names(src / "state/game_names.h");
  ASSERT_GE(names.size(), 9u) << "state/game_names.h was not read";
  const auto found = engine_files_naming(src, names, kStillNaming);
  EXPECT_TRUE(found.empty()) << joined(found);
  // A file on the list that no longer names any comes off it.
  std::set<std::string> still;
  for (const auto& line : engine_files_naming(src, names, {}))
    still.insert(line.substr(0, line.find(':')));
  for (const auto& file : kStillNaming)
    EXPECT_TRUE(still.count(file)) << file << " names none now: take it off the list";
}

// A small tree with each kind of break, so the check above is known to see them.
TEST(Layers, EachKindOfBreakIsFound) {
  // Of this process only: other builds on the machine run the same test.
  const fs::path root =
      fs::temp_directory_path() / ("kerbside-layers-fixture-" + std::to_string(getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("platform/physics/world.h", "#pragma once\nclass World;\n");
  write("platform/physics/world.cpp",
        "#include \"platform/physics/world.h\"\n#include <btBulletDynamicsCommon.h>\n");
  write("platform/physics/body.h", "#pragma once\nstruct Body {};\n");
  write("platform/physics/body.cpp", "#include \"platform/physics/body.h\"\n#include <vector>\n");
  write("platform/physics/joint.h", "#pragma once\n#include \"platform/physics/world.h\"\n");
  write("platform/render/shader.h", "#pragma once\n#include <epoxy/gl.h>\n");
  write("platform/render/mesh.h", "#pragma once\n#include \"platform/render/shader.h\"\n");
  write("platform/render/renderer.h", "#pragma once\n");
  write("platform/render/renderer.cpp", "#include \"platform/core/scene.h\"\n");
  write("platform/core/scene.h", "#pragma once\n#include \"platform/render/renderer.h\"\n");
  write("platform/render/light.h",
        "#pragma once\n#include \"platform/core/component.h\"\n#include "
        "\"platform/core/registry.h\"\n");
  write("parking/ok.cpp",
        "#include \"platform/physics/body.h\"\n#include \"platform/render/renderer.h\"\n#include "
        "<vector>\n");
  write("parking/bad.cpp",
        "#include \"platform/physics/world.h\"\n"
        "#include \"platform/render/mesh.h\"\n"
        "#include <SDL.h>\n"
        "  #  include \"platform/headless/headless_runtime.h\"\n"
        "#include <sqlite3.h>\n"
        "#include \"platform/physics/joint.h\"\n"
        "#include \"frontend/main_menu.h\"\n");
  write("platform/desktop/window.cpp",
        "#include \"platform/core/scene.h\"\n#include \"platform/headless/headless_runtime.h\"\n");
  write("platform/scenario/commands.h",
        "#pragma once\n#include <string>\n#include \"platform/scenario/args.h\"\n"
        "#include \"platform/headless/scenario_context.h\"\n");
  write("parking/fine.cpp", "#include \"parking/ok.h\"\n#include \"state/run_state.h\"\n");
  write("state/game_names.h", "inline constexpr const char* Goal = \"Finish\";\n");
  write("platform/ui/arrow.cpp", "bool goal(Tag t) { return t == \"Finish\"; }\n");
  Layers layers(root);
  const auto found = layers.violations();
  const auto loops = layers.loops();
  const auto named = engine_files_naming(root, game_names(root / "state/game_names.h"), {});
  fs::remove_all(root);
  EXPECT_EQ(named, (std::vector<std::string>{"platform/ui/arrow.cpp:1 names \"Finish\""}));
  EXPECT_EQ(loops,
            (std::vector<std::string>{"folders platform/core, platform/render include each other"}))
      << joined(loops);
  EXPECT_EQ(
      found,
      (std::vector<std::string>{
          "parking/bad.cpp:1 includes platform/physics/world.h (a backend header)",
          "parking/bad.cpp:2 includes platform/render/mesh.h (a backend header)",
          "parking/bad.cpp:3 includes SDL.h (a backend's library)",
          "parking/bad.cpp:4 includes platform/headless/headless_runtime.h (a backend header)",
          "parking/bad.cpp:5 includes sqlite3.h (a backend's library)",
          "parking/bad.cpp:6 includes platform/physics/joint.h (a backend header)",
          "parking/bad.cpp:7 includes frontend/main_menu.h (another mode's header; shared state "
          "lives in state/)",
          "platform/core/scene.h:2 includes platform/render/renderer.h (a layer above the engine "
          "core)",
          "platform/desktop/window.cpp:2 includes platform/headless/headless_runtime.h (the "
          "headless runtime; what both runtimes use lives below them)",
          "platform/render/light.h:3 includes platform/core/registry.h (a component header needs "
          "only component.h)",
          "platform/scenario/commands.h:4 includes platform/headless/scenario_context.h (the "
          "scenario registry; what a command works on is declared, not included)",
      }))
      << joined(found);
}

}  // namespace
