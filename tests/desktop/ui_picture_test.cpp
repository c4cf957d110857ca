// The interface shown from its kept picture looks as the same frame drawn afresh,
// and a change (a level finished, a star earned, a hovered or pressed tile, another
// window size) shows in the very frame it happens, never the old picture.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/render/gl_renderer.h"
#include "platform/ui/ui_renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A GL context and an offscreen "window" (colour and depth, as the real one has)
// of any size.
class Gl {
 public:
  bool open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("t", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
    return context_ != nullptr;
  }
  ~Gl() {
    size(0, 0);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  void size(int w, int h) {
    if (w == w_ && h == h_) return;
    if (fbo_) {
      glDeleteFramebuffers(1, &fbo_);
      glDeleteRenderbuffers(2, rb_);
      fbo_ = 0;
    }
    w_ = w, h_ = h;
    if (w == 0) return;
    glGenRenderbuffers(2, rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
  }
  // A backdrop in place of the 3D view, then the interface over it.
  std::vector<unsigned char> frame(engine::UiRenderer& ui, engine::Engine& eng, float shade) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, w_, h_);
    glClearColor(0.2f + shade, 0.5f - shade, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ui.draw(*eng.scene(), eng.ads(), w_, h_, 1.0);
    std::vector<unsigned char> px(static_cast<std::size_t>(w_) * h_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // The window itself (the 3D view draws there): its size now, its pixels.
  bool window_size(int w, int h) {
    SDL_SetWindowSize(window_, w, h);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    return dw == w && dh == h;
  }
  std::vector<unsigned char> window_pixels(int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // A window pixel (from the top left) as 0xRRGGBB.
  unsigned rgb(const std::vector<unsigned char>& px, int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(h_ - 1 - y) * w_ + x) * 4;
    return unsigned{px[i]} << 16 | unsigned{px[i + 1]} << 8 | px[i + 2];
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint fbo_ = 0, rb_[2] = {0, 0};
  int w_ = 0, h_ = 0;
};

// Pixels further apart than the rounding of one kept picture allows.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(int{a[i]} - int{b[i]}) > 2) ++n;
  return n;
}

TEST(UiPicture, TheLevelGridFromItsPictureMatchesAFreshDrawingThroughEveryChange) {
  const fs::path cache = fs::temp_directory_path() / ("kerbside-ui-" + std::to_string(::getpid()));
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);  // program binaries stay out of the user's cache
  Gl gl;
  if (!gl.open()) GTEST_SKIP() << "no OpenGL ES 3 context: " << SDL_GetError();
  if (!fs::exists(kFont)) GTEST_SKIP() << "no DejaVu font";

  auto eng = engine::make_headless_engine({});
  eng->load_scene_now("LevelSelection");
  eng->frame(engine::kHeadlessFrame);
  std::string error;
  engine::UiRenderer kept;  // draws every frame, as the game does
  ASSERT_TRUE(kept.init(kFont, &error)) << error;
  int px = -1, py = -1;
  bool down = false;
  // The same frame from a renderer that has never drawn before.
  auto fresh = [&](float shade) {
    engine::UiRenderer ui;
    EXPECT_TRUE(ui.init(kFont, &error)) << error;
    ui.set_pointer(px, py, down);
    return gl.frame(ui, *eng, shade);
  };
  // The kept renderer's frame right after a change, then twice more unchanged (so
  // its picture is made and then shown), each over another backdrop.
  auto check = [&](const char* what) {
    kept.set_pointer(px, py, down);
    for (int k = 0; k < 3; ++k) {
      const float shade = 0.1f * static_cast<float>(k);
      EXPECT_EQ(differing(gl.frame(kept, *eng, shade), fresh(shade)), 0)
          << what << ", frame " << k << " after it";
    }
  };

  gl.size(1280, 720);
  check("the grid as it opens");
  const auto before = gl.frame(kept, *eng, 0.0f);
  const unsigned lock_colour = gl.rgb(before, 240, 170);  // level 2's tile, beside the padlock

  eng->settings().set("level1", 1);  // level 1 finished: level 2 opens
  eng->frame(engine::kHeadlessFrame);
  {
    const auto now = gl.frame(kept, *eng, 0.0f);
    EXPECT_NE(gl.rgb(now, 240, 170), lock_colour) << "level 2 still shows its lock";
  }
  check("level 2 opened");
  eng->records().set_integer("stars", "1", 3);
  check("three stars on level 1");
  px = 144, py = 195;  // over level 1's tile
  check("level 1 hovered");
  down = true;
  check("level 1 pressed");
  down = false;
  // The pointer swept across the tiles, one a frame (the locked ones take it too).
  for (int k = 1; k < 5; ++k) {
    px = 144 + 142 * k;
    kept.set_pointer(px, py, down);
    EXPECT_EQ(differing(gl.frame(kept, *eng, 0.05f), fresh(0.05f)), 0) << "sweep " << k;
  }
  check("the sweep ended");
  px = py = -1;
  gl.size(2340, 1080);
  check("a wide window");
  gl.size(1000, 800);
  check("a window of another shape");
  // A window dragged through many sizes: the text atlases fill up and start over.
  for (int k = 0; k < 16; ++k) {
    gl.size(1100 + 37 * k, 640 + 23 * k);
    check("one of many sizes");
  }

  gl.size(0, 0);
  fs::remove_all(cache);
}

// The 3D view is not shaded under the interface's opaque tiles, and the picture
// does not change for it: not a pixel at a tile's edge shows the bare background.
TEST(UiPicture, TheViewUnderOpaqueTilesIsLeftOutWithoutChangingThePicture) {
  const fs::path cache = fs::temp_directory_path() / ("kerbside-ui-" + std::to_string(::getpid()));
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  Gl gl;
  if (!gl.open()) GTEST_SKIP() << "no OpenGL ES 3 context: " << SDL_GetError();
  if (!fs::exists(kFont)) GTEST_SKIP() << "no DejaVu font";
  auto eng = engine::make_headless_engine({});
  eng->load_scene_now("LevelSelection");
  for (int f = 0; f < 5; ++f) eng->frame(engine::kHeadlessFrame);
  std::string error;
  engine::GlRenderer view;
  view.init();
  // Each picture from an interface that has drawn nothing before, so none is kept.
  auto picture = [&](int w, int h, bool cover) {
    engine::UiRenderer ui;
    EXPECT_TRUE(ui.init(kFont, &error)) << error;
    std::vector<glm::vec4> covered;
    ui.prepare(*eng->scene(), eng->ads(), w, h, 1.0, &covered);
    if (cover) {
      EXPECT_GE(covered.size(), 40u) << "the tiles are opaque";
    } else {
      covered.clear();
    }
    view.render(*eng->scene(), w, h, false, covered);
    ui.present();
    return gl.window_pixels(w, h);
  };
  for (auto [w, h] : {std::pair{1280, 720}, {1000, 800}, {2340, 1080}}) {
    if (!gl.window_size(w, h)) continue;  // this driver keeps its first size
    const auto plain = picture(w, h, false), covered = picture(w, h, true);
    ASSERT_EQ(plain.size(), covered.size());
    int differ = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) differ += plain[i] != covered[i];
    EXPECT_EQ(differ, 0) << w << "x" << h;
  }
  fs::remove_all(cache);
}

// The first frames draw the pieces of the cheaper lit variants with the full one
// until theirs come in, one a frame: a still scene looks the same all along (but
// for a caster's shading of its own faces, which only the full variant gives).
TEST(UiPicture, AStillSceneLooksTheSameWhileItsLitVariantsComeIn) {
  const fs::path cache = fs::temp_directory_path() / ("kerbside-ui-" + std::to_string(::getpid()));
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  Gl gl;
  if (!gl.open()) GTEST_SKIP() << "no OpenGL ES 3 context: " << SDL_GetError();
  if (!gl.window_size(1280, 720)) GTEST_SKIP() << "this driver keeps its first size";
  engine::Registry::instance().reset_statics();
  const engine::StaticInfo* level =
      engine::Registry::instance().find("MainMenu")->static_field("LevelNo");
  ASSERT_TRUE(level && level->set("9"));
  auto eng = engine::make_headless_engine({});
  eng->load_scene_now("GamePlayParking");
  engine::GlRenderer view;
  view.init();
  std::vector<std::vector<unsigned char>> frames;
  for (int f = 0; f < 6; ++f) {
    view.render(*eng->scene(), 1280, 720);
    frames.push_back(gl.window_pixels(1280, 720));
  }
  ASSERT_TRUE(view.error().empty()) << view.error();
  for (int f = 0; f < 5; ++f) {
    const int differ = differing(frames[f], frames[5]);
    EXPECT_GE(differ, 0);
    EXPECT_LE(differ, 400) << "frame " << f + 1;
  }
  engine::Registry::instance().reset_statics();
  fs::remove_all(cache);
}

}  // namespace

// The options panel reads as a panel in front: nothing of the menu behind it shows
// through, and the banner ads in the corners are dimmed while it is up.
TEST(UiPicture, TheOptionsPanelHidesTheMenuAndDimsTheBanners) {
  const fs::path cache = fs::temp_directory_path() / ("kerbside-ui-" + std::to_string(::getpid()));
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  Gl gl;
  if (!gl.open()) GTEST_SKIP() << "no OpenGL ES 3 context: " << SDL_GetError();
  if (!fs::exists(kFont)) GTEST_SKIP() << "no DejaVu font";
  auto eng = engine::make_headless_engine({});
  eng->load_scene_now("MM");
  for (int f = 0; f < 5; ++f) eng->frame(engine::kHeadlessFrame);
  ASSERT_TRUE(eng->ads().top_left_shown() && eng->ads().top_right_shown());
  std::string error;
  engine::UiRenderer ui;
  ASSERT_TRUE(ui.init(kFont, &error)) << error;
  gl.size(1280, 720);
  engine::GameObject* panel = eng->scene()->find_path("UI/OptionsPanel");
  ASSERT_NE(panel, nullptr);
  auto channels = [](unsigned c) {
    return std::array<int, 3>{int(c >> 16), int(c >> 8 & 255), int(c & 255)};
  };

  const auto menu = gl.frame(ui, *eng, 0.0f);
  panel->set_active(true);
  const auto options = gl.frame(ui, *eng, 0.0f);
  // The banner's gold edge along its foot, left and right.
  for (const int x : {100, 1180}) {
    const auto lit = channels(gl.rgb(menu, x, 48)), dimmed = channels(gl.rgb(options, x, 48));
    EXPECT_GT(lit[0], 200) << x << ": the banner's edge is drawn";
    for (int c = 0; c < 3; ++c) EXPECT_LE(dimmed[c], lit[c] * 4 / 10 + 2) << x << " channel " << c;
  }
  // Where the menu's buttons and title are, only the panel's own colour.
  for (const auto& [x, y] : {std::pair{60, 100}, {1175, 104}, {640, 115}, {262, 610}, {1000, 600}})
    EXPECT_EQ(gl.rgb(options, x, y), 0x0b1622u) << x << "," << y;
  gl.size(0, 0);
  fs::remove_all(cache);
}
