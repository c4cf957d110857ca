#pragma once
// The set-up of tests that draw: a hidden 16 × 16 offscreen window with an OpenGL
// ES 3.0 context, and a cache folder of the test's own (XDG_CACHE_HOME), dropped
// after. Without video or such a context the test is skipped.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class EsWindowTest : public ::testing::Test {
 protected:
  explicit EsWindowTest(const char* name) : name_(name) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kerbside-" + std::string(name_) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("t", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
    if (!context_) GTEST_SKIP() << "no OpenGL ES 3 context";
  }
  void TearDown() override {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    std::filesystem::remove_all(dir_);
  }

  const char* name_;
  std::filesystem::path dir_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};
