#pragma once
// Runs scenario files: text commands that load scenes, run frames, press buttons,
// deliver contacts and check what the game did. See README for the language.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ScenarioOptions {
  std::string content_dir;        // default content; a scenario may name its own
  std::string data_dir;           // empty: a fresh temporary settings store per file
  bool verbose = false;           // echo the game's log
  bool memory_settings = false;   // keep settings in memory, no store on disk at all
  std::int64_t frame_budget = 0;  // most frames one file may run (0: no limit)
};

// Each file runs from a fresh application state. Prints a line per failure
// (FILE:LINE, the command, expected and actual) and a closing count.
// Returns 0 when every file passed, 1 otherwise.
int run_scenarios(const std::vector<std::string>& files, const ScenarioOptions& options);

// Runs scenario text as if read from a file named `file`; true when every line passed.
bool run_scenario_text(const std::string& text, const std::string& file,
                       const ScenarioOptions& options);

}  // namespace engine
