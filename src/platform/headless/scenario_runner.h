#pragma once
// Runs scenario files: text commands that load scenes, run frames, press buttons,
// deliver contacts and check what the game did. See README for the language.
#include <string>
#include <vector>

namespace engine {

struct ScenarioOptions {
  std::string content_dir;  // default content; a scenario may name its own
  std::string data_dir;     // empty: a fresh temporary settings store per file
  bool verbose = false;     // echo the game's log
};

// Each file runs from a fresh application state. Prints a line per failure
// (FILE:LINE, the command, expected and actual) and a closing count.
// Returns 0 when every file passed, 1 otherwise.
int run_scenarios(const std::vector<std::string>& files, const ScenarioOptions& options);

}  // namespace engine
