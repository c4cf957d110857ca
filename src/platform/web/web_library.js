// The game's calls into its page (see web_page.cpp); the page's side is in
// index.html, under Module.kerbside.
mergeInto(LibraryManager.library, {
  kerbside_page_error: function (line) {
    Module.kerbside.showError(UTF8ToString(line));
  },
  kerbside_page_problem: function (line) {
    Module.kerbside.showProblem(UTF8ToString(line));
  },
  kerbside_page_closed: function () {
    Module.kerbside.closed();
  },
  // SDL2's sound (its EM_ASM code) needs these two of emscripten's library: it
  // starts its Web Audio context on the player's first gesture through the first.
  kerbside_page_first_frame__deps: ['$autoResumeAudioContext', '$dynCall'],
  kerbside_page_first_frame: function () {
    Module.kerbside.firstFrame();
  },
  kerbside_page_set_replay: function (text) {
    Module.kerbside.setReplay(UTF8ToString(text));
  },
  kerbside_page_persist: function () {
    Module.kerbside.persist();
  },
  kerbside_page_store_problem: function (buffer, size) {
    stringToUTF8(Module.kerbside.storeProblem || '', buffer, size);
  },
});
