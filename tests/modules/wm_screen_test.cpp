// WM picture area: the 4:3 area inside the window, the black bars, the
// drawing size the program sees, render_scale, resizing and full screen —
// probed in the frames capture mode writes, which hold the whole window.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module_entry_points.h"
#include "module_test_support.h"
#include "png_read.h"

using namespace module_test;

namespace {


// The window settings of these tests, with vsync off so that presenting
// never waits.
struct ScreenEnv : SettingsEnv {
  explicit ScreenEnv(EnvList env) : SettingsEnv(with_vsync_off(std::move(env))) {}
  static EnvList with_vsync_off(EnvList env) {
    env.insert(env.begin(), {"NIGHTJAR_VSYNC", "0"});
    return env;
  }
};

struct Area {
  int x, y, width, height;  // in the window, origin bottom left
};

// What the program drew, as a colour at a point of its picture (drawing
// pixels, origin bottom left).
using PictureFn = std::function<Rgb(double x, double y)>;

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kGrey{128, 128, 128}, kYellow{255, 255, 0}, kCyan{0, 255, 255};

// Every pixel of the window: black outside the area, inside it the picture
// scaled to the area. Pixels within a drawing pixel of a colour edge are
// left out (filtering blends there); the area's own border is not, since
// the picture's edge pixels must reach it unblended.
::testing::AssertionResult shows(const Image& frame, const Area& area, int width, int height,
                                 const PictureFn& picture) {
  int wrong = 0;
  std::string first;
  for (int row = 0; row < frame.height; ++row) {
    const int y = frame.height - 1 - row;
    for (int x = 0; x < frame.width; ++x) {
      const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      const double px = (x - area.x + 0.5) * width / area.width, py = (y - area.y + 0.5) * height / area.height;
      Rgb want = kBlack;
      if (inside) {
        want = picture(px, py);
        bool edge = false;
        for (double dx : {-1.0, 1.0})
          for (double dy : {-1.0, 1.0})
            edge = edge ||
                   !(picture(std::clamp(px + dx, 0.0, width - 0.01), std::clamp(py + dy, 0.0, height - 0.01)) == want);
        if (edge) continue;
      }
      const Rgb got = frame.at(x, row);
      if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 || std::abs(got.b - want.b) > 2) {
        if (wrong++ == 0)
          first = "at " + std::to_string(x) + "," + std::to_string(y) + " got " + std::to_string(got.r) + "," +
                  std::to_string(got.g) + "," + std::to_string(got.b) + " want " + std::to_string(want.r) + "," +
                  std::to_string(want.g) + "," + std::to_string(want.b);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels wrong, first " << first;
}

// Quadrants: red bottom left, green bottom right, blue top left, white top
// right.
PictureFn quadrants(int width, int height) {
  return [=](double x, double y) {
    const bool left = x < width / 2, bottom = y < height / 2;
    return bottom ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
  };
}

class WmScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_NE(base.handle, nullptr) << dlerror();
    ASSERT_NE(wm.module.handle, nullptr) << dlerror();
    wm.use_base(base);
  }

  void TearDown() override { close(); }

  void close() {
    if (wm.module.handle != nullptr) wm.wmUnLoad();
  }

  // Opens a capture-mode window of this size; frames presented from here on
  // are timeline frames.
  void open(int width, int height, EnvList env = {}) {
    env.emplace_back("NIGHTJAR_CAPTURE_DIR", shots);
    env.emplace_back("NIGHTJAR_WIDTH", std::to_string(width));
    env.emplace_back("NIGHTJAR_HEIGHT", std::to_string(height));
    settings.reset();  // the old values back first
    settings = std::make_unique<ScreenEnv>(env);
    ASSERT_EQ(wm.wmPreInit(), 0);
    ASSERT_EQ(wm.wmInit("nightjar screen test"), 0);
    auto reset = base.get<void (*)()>("ResetTimer");
    reset();
    reset();
    frames = 0;
  }

  template <class Fn>
  Fn gl(const char* name) {
    auto get_proc = base.get<void* (*)(void*, const char*)>("dlGetProc");
    return reinterpret_cast<Fn>(get_proc(wm.wmGetGLHandler(), name));
  }
#define GL(name) gl<decltype(&::name)>(#name)

  int width() { return wm.wmGetWidth(); }
  int height() { return wm.wmGetHeight(); }

  // Fills a rectangle of the picture (drawing pixels) with a colour.
  void fill(int x, int y, int w, int h, Rgb c) {
    GL(glEnable)(GL_SCISSOR_TEST);
    GL(glScissor)(x, y, w, h);
    GL(glClearColor)(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    GL(glClear)(GL_COLOR_BUFFER_BIT);
    GL(glDisable)(GL_SCISSOR_TEST);
  }

  void draw_quadrants() {
    const int w = width(), h = height();
    fill(0, 0, w, h, kWhite);
    fill(0, 0, w / 2, h / 2, kRed);
    fill(w / 2, 0, w - w / 2, h / 2, kGreen);
    fill(0, h / 2, w / 2, h - h / 2, kBlue);
  }

  // Presents and returns the frame capture mode wrote.
  Image present() {
    EXPECT_EQ(wm.wmUpdate(), 0);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", frames++);
    return load_png(shots + name);
  }

  TempDir dir;
  std::string shots = dir.file("shots");
  Module base{module_path("Base"), RTLD_LAZY | RTLD_GLOBAL};
  WmModule wm{module_path("WM")};
  std::unique_ptr<ScreenEnv> settings;
  int frames = 0;
};

struct LayoutCase {
  const char* what;
  int window_width, window_height;
  EnvList env;
  int width, height;  // what the program draws at
  Area area;
};

const LayoutCase kLayouts[] = {
    {"16:9 keeps a centred 4:3 area with bars at the sides", 1280, 720, {}, 960, 720, {160, 0, 960, 720}},
    {"a square window has bars at the top and bottom", 800, 800, {}, 800, 600, {0, 100, 800, 600}},
    {"stretch fills the whole window", 1280, 720, {{"NIGHTJAR_ASPECT", "stretch"}}, 1280, 720, {0, 0, 1280, 720}},
    {"render scale 0.5 draws at half size and shows it at full size",
     1280,
     960,
     {{"NIGHTJAR_RENDER_SCALE", "0.5"}},
     640,
     480,
     {0, 0, 1280, 960}},
    {"render scale with bars", 1000, 600, {{"NIGHTJAR_RENDER_SCALE", "0.75"}}, 600, 450, {100, 0, 800, 600}},
    {"4:3 windows are drawn directly", 800, 600, {}, 800, 600, {0, 0, 800, 600}},
};

TEST_F(WmScreen, ThePictureFillsItsAreaAndTheBarsAreBlack) {
  for (const auto& c : kLayouts) {
    SCOPED_TRACE(c.what);
    open(c.window_width, c.window_height, c.env);
    ASSERT_EQ(width(), c.width);
    ASSERT_EQ(height(), c.height);
    GLint viewport[4] = {};
    GL(glGetIntegerv)(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], c.width) << "the viewport starts as the drawing size";
    EXPECT_EQ(viewport[3], c.height);
    for (int frame = 0; frame < 2; ++frame) {  // the second frame reuses what the first made
      draw_quadrants();
      const Image shot = present();
      ASSERT_EQ(shot.width, c.window_width) << "frames have the window's size";
      ASSERT_EQ(shot.height, c.window_height);
      EXPECT_TRUE(shows(shot, c.area, c.width, c.height, quadrants(c.width, c.height)));
    }
    close();
  }
}

TEST_F(WmScreen, PresentingLeavesTheProgramsGlStateAsItWas) {
  open(1280, 720, {{"NIGHTJAR_RENDER_SCALE", "0.5"}});
  draw_quadrants();
  GLuint texture = 0;
  GL(glGenTextures)(1, &texture);
  GL(glBindTexture)(GL_TEXTURE_2D, texture);
  GL(glViewport)(10, 20, 300, 200);
  GL(glClearColor)(0.25f, 0.5f, 0.75f, 1.0f);
  GL(glEnable)(GL_DEPTH_TEST);
  GL(glEnable)(GL_BLEND);
  GL(glDisable)(GL_TEXTURE_2D);
  GL(glMatrixMode)(GL_PROJECTION);
  const GLfloat projection[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  GL(glLoadMatrixf)(projection);
  GL(glMatrixMode)(GL_TEXTURE);
  present();
  EXPECT_EQ(GL(glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
  GLint value[4] = {};
  GL(glGetIntegerv)(GL_VIEWPORT, value);
  EXPECT_EQ((std::vector<GLint>{value[0], value[1], value[2], value[3]}), (std::vector<GLint>{10, 20, 300, 200}));
  GL(glGetIntegerv)(GL_TEXTURE_BINDING_2D, value);
  EXPECT_EQ(value[0], static_cast<GLint>(texture));
  GL(glGetIntegerv)(GL_MATRIX_MODE, value);
  EXPECT_EQ(value[0], GL_TEXTURE);
  EXPECT_TRUE(GL(glIsEnabled)(GL_DEPTH_TEST));
  EXPECT_TRUE(GL(glIsEnabled)(GL_BLEND));
  EXPECT_FALSE(GL(glIsEnabled)(GL_TEXTURE_2D));
  GLfloat colour[4] = {}, matrix[16] = {};
  GL(glGetFloatv)(GL_COLOR_CLEAR_VALUE, colour);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  GL(glGetFloatv)(GL_PROJECTION_MATRIX, matrix);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(matrix[i], projection[i]) << i;
  GL(glDeleteTextures)(1, &texture);
}

// The frame-buffer texture copies the lower-left 256 x 256 pixels of the
// read buffer: that must be the picture's corner, whatever the window.
TEST_F(WmScreen, ACopyOfThePicturesCornerShowsThePictureNotTheBars) {
  open(1280, 720, {{"NIGHTJAR_RENDER_SCALE", "0.75"}});
  const int w = width(), h = height();  // 720 x 540
  fill(0, 0, w, h, kGrey);
  fill(0, 0, 256, 256, kYellow);
  fill(0, 0, 128, 128, kCyan);
  GLuint texture = 0;
  GL(glGenTextures)(1, &texture);
  GL(glBindTexture)(GL_TEXTURE_2D, texture);
  GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GL(glCopyTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 256, 256, 0);
  // The copy drawn again at the picture's top right corner.
  fill(0, 0, w, h, kGrey);
  GL(glViewport)(w - 256, h - 256, 256, 256);
  GL(glEnable)(GL_TEXTURE_2D);
  GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  GL(glBegin)(GL_QUADS);
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    GL(glTexCoord2f)(x, y);
    GL(glVertex2f)(x * 2.0f - 1, y * 2.0f - 1);
  }
  GL(glEnd)();
  GL(glDisable)(GL_TEXTURE_2D);
  GL(glViewport)(0, 0, w, h);
  const Image shot = present();
  auto picture = [=](double x, double y) {
    const double cx = x - (w - 256), cy = y - (h - 256);
    if (cx < 0 || cy < 0) return kGrey;
    return cx < 128 && cy < 128 ? kCyan : kYellow;
  };
  EXPECT_TRUE(shows(shot, {160, 0, 960, 720}, w, h, picture));
  GL(glDeleteTextures)(1, &texture);
}

TEST_F(WmScreen, AResizedWindowGetsANewLayoutFromTheNextFrame) {
  open(800, 600);
  Module sdl("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(sdl.handle, nullptr);
  SDL_Window* window = sdl.get<SDL_Window* (*)()>("SDL_GL_GetCurrentWindow")();
  ASSERT_NE(window, nullptr);
  sdl.get<void (*)(SDL_Window*, int, int)>("SDL_SetWindowSize")(window, 1000, 900);
  for (int attempt = 0; attempt < 200 && width() == 800; ++attempt) {
    draw_quadrants();
    present();
  }
  ASSERT_EQ(width(), 1000);
  ASSERT_EQ(height(), 750);
  GLint viewport[4] = {};
  GL(glGetIntegerv)(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1000) << "the viewport follows";
  draw_quadrants();
  const Image shot = present();
  ASSERT_EQ(shot.width, 1000) << "so do the frames";
  ASSERT_EQ(shot.height, 900);
  EXPECT_TRUE(shows(shot, {0, 75, 1000, 750}, 1000, 750, quadrants(1000, 750)));
}

TEST_F(WmScreen, FullScreenCoversTheDesktopWithThePictureInShapeAndNoCursor) {
  open(640, 480, {{"NIGHTJAR_FULLSCREEN", "1"}});
  Module sdl("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(sdl.handle, nullptr);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(sdl.get<int (*)(int, SDL_DisplayMode*)>("SDL_GetDesktopDisplayMode")(0, &desktop), 0);
  const int w = width(), h = height();
  EXPECT_TRUE(w == desktop.w || h == desktop.h) << w << "x" << h << " on " << desktop.w << "x" << desktop.h;
  EXPECT_LE(std::abs(w * 3 - h * 4), 3) << w << "x" << h;
  EXPECT_EQ(sdl.get<int (*)(int)>("SDL_ShowCursor")(SDL_QUERY), SDL_DISABLE);
  // Away and back: the context and what it holds stay.
  GLuint texture = 0;
  GL(glGenTextures)(1, &texture);
  GL(glBindTexture)(GL_TEXTURE_2D, texture);
  SDL_Window* window = sdl.get<SDL_Window* (*)()>("SDL_GL_GetCurrentWindow")();
  auto push = sdl.get<int (*)(SDL_Event*)>("SDL_PushEvent");
  for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                     SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.windowID = sdl.get<Uint32 (*)(SDL_Window*)>("SDL_GetWindowID")(window);
    push(&event);
    draw_quadrants();
    present();
  }
  EXPECT_TRUE(GL(glIsTexture)(texture));
  EXPECT_EQ(width(), w);
  draw_quadrants();
  const Image shot = present();
  ASSERT_EQ(shot.width, desktop.w);
  ASSERT_EQ(shot.height, desktop.h);
  const Area area{(desktop.w - w) / 2, (desktop.h - h) / 2, w, h};
  EXPECT_TRUE(shows(shot, area, w, h, quadrants(w, h)));
}

// ---- settings, without a window ----------------------------------------------

TEST(WmScreenSettings, AspectAndRenderScaleDecideTheDrawingSize) {
  struct Case {
    const char* what;
    const char* file;
    EnvList env;
    int width, height;
  };
  const Case cases[] = {
      {"defaults: keep, full size", "", {}, 960, 720},
      {"from the file, any case", "aspect = Stretch\nrender_scale = 0.5\n", {}, 640, 360},
      {"environment wins",
       "aspect = stretch\n",
       {{"NIGHTJAR_ASPECT", " keep "}, {"NIGHTJAR_RENDER_SCALE", "0.75"}},
       720,
       540},
      {"bad values are ignored",
       "aspect = wide\nrender_scale = 0.5x\n",
       {{"NIGHTJAR_RENDER_SCALE", "2"}, {"NIGHTJAR_ASPECT", "1"}},
       960,
       720},
      {"out of range and not numbers", "render_scale = 0.05\nrender_scale = nan\nrender_scale = inf\n", {}, 960, 720},
      {"the smallest scale", "render_scale = 0.1\n", {}, 96, 72},
  };
  TempDir dir;
  WmModule wm(stage_module(dir, "WM"));
  ASSERT_NE(wm.module.handle, nullptr) << dlerror();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnvList env = c.env;
    env.emplace_back("NIGHTJAR_WIDTH", "1280");
    env.emplace_back("NIGHTJAR_HEIGHT", "720");
    ScreenEnv scoped(env);
    write_file(dir.file("nightjar.cfg"), c.file);
    ASSERT_EQ(wm.wmPreInit(), 0);
    EXPECT_EQ(wm.wmGetWidth(), c.width);
    EXPECT_EQ(wm.wmGetHeight(), c.height);
    wm.wmUnLoad();
  }
}

}  // namespace
