#pragma once
// What the game asks of the page it runs in (index.html and web_library.js beside
// this file): the browser's frame loop, errors shown on the page, the stored
// settings kept in IndexedDB, and a command hook for the page's own script.
#include <functional>
#include <memory>
#include <string>

#include "platform/services/settings.h"

namespace engine::web {

// Calls `frame` on each of the browser's animation frames while it returns true;
// then the page shows that the game is closed (and offers to start it again).
void run_frames(std::function<bool()> frame);

// Shows one line on the page over the canvas, for a game that cannot start.
void show_error(const std::string& line);

// Shows one line on the page at the bottom of the game for a while: an error the
// game plays on after (a level file that does not load, say).
void show_problem(const std::string& line);

// The settings store in the page's data folder, copied on to the browser's
// IndexedDB after each write (see web_library.js: a write is durable once the copy
// begun after it has completed). A copy the browser refused makes the next write
// fail as a full disk would: the player is told once and the game plays on.
std::unique_ptr<SettingsBacking> keep_in_browser(std::unique_ptr<SettingsBacking> store);

// Puts `text` (base64url) in the page's address as #replay=TEXT, in place of the
// address shown (no new history entry, no reload).
void set_address_replay(const std::string& text);

// Answers the page's kerbside_web_command() calls.
void set_command_handler(std::function<std::string(const std::string&)> handler);

}  // namespace engine::web
