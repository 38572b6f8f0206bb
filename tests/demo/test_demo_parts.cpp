// The parts that need more than a look: part 6's image sequence, part 7's
// floor tiles under the feet, and the keyboard of part 5 and of "-synth" —
// drawn in this process with the demo's own code and probed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "3dloom/_3dl_io.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivutils/base.h"
#include "main/includes/data.h"
#include "main/includes/misc.h"
#include "main/includes/synth.h"
#include "main/includes/textures.h"
#include "render_fixture.h"
#include "test_support.h"

namespace {

using render_test::GlTest;
using render_test::Rgb;

GLuint solid_texture(uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t pixels[3] = {r, g, b};  // one texel: no row padding to mind
  GLuint name = 0;
  gl::GLGENTEXTURES(1, &name);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, name);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::GLTEXIMAGE2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  return name;
}

// Frame i of the test sequence has its own colour.
Rgb frame_colour(int i) { return {(i * 2) / 255.0f, (255 - i * 2) / 255.0f, 100 / 255.0f}; }

class ImageSequence : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    for (int i = 0; i < demo::ZSIZSA_FRAMES; ++i) {
      demo::ZSIZSA[i] = solid_texture(static_cast<uint8_t>(i * 2), static_cast<uint8_t>(255 - i * 2), 100);
    }
    for (uint32_t& noise : demo::NOISE) noise = solid_texture(0, 0, 0);
    demo::SCENE5 = render_test::new_scene("empty", 1, 0);
    render_test::finish(demo::SCENE5);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    render_test::release(demo::SCENE5);
    demo::UNLOADZSIZSA();
  }
};

TEST_F(ImageSequence, PartSixShowsFrameSModulo100) {
  struct Case {
    float t;
    int frame;
  };
  // s = t / 71 rounded, halves to even.
  for (const Case& c : {Case{0, 0}, Case{35, 0}, Case{36, 1}, Case{71 * 150, 50},
                        Case{71 * 100.5f, 0}, Case{71 * 99, 99}}) {
    demo::PART6(c.t);
    const int w = render_test::window_width(), h = render_test::window_height();
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, std::pair{10, 10}, std::pair{w - 10, h - 10}}) {
      EXPECT_TRUE(render_test::near_rgb(render_test::pixel(x, y), frame_colour(c.frame), 0.02f))
          << "t " << c.t << " at " << x << "," << y;
    }
  }
}

TEST(Noise, GreyAndDarkTheSameOnEveryRun) {
  demo::reset_noise_generator();
  std::vector<int> first;
  for (int i = 0; i < 10000; ++i) {
    const int level = demo::next_noise_level();
    ASSERT_GE(level, 0);
    ASSERT_LE(level, demo::NOISE_MAX_LEVEL);
    first.push_back(level);
  }
  demo::reset_noise_generator();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(demo::next_noise_level(), first[static_cast<std::size_t>(i)]);
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), demo::NOISE_MAX_LEVEL);
}

// Where part 7's camera at time T (circling the centre marker at the origin:
// 700 units out, up to 120 above it, 45 degrees, 4:3, left 60 % of the
// window) shows a world point.
void part7_window_position(float x, float y, float z, int& wx, int& wy, float t = 0) {
  const double a = M_PI * t / 7200.0, b = M_PI * t / 3600.0;
  const double eye[3] = {static_cast<float>(700 * std::cos(a)), static_cast<float>(700 * std::sin(a)),
                         static_cast<float>(120 * std::cos(b))};
  double f[3] = {-eye[0], -eye[1], -eye[2]};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& v : f) v /= fl;
  double s[3] = {f[1] * 1 - f[2] * 0, f[2] * 0 - f[0] * 1, f[0] * 0 - f[1] * 0};  // f x up(0,0,1)
  const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (double& v : s) v /= sl;
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  const double d[3] = {x - eye[0], y - eye[1], z - eye[2]};
  const double xe = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
  const double ye = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
  const double depth = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];
  const double focal = 1.0 / std::tan(141.372 / M_PI / 2 * M_PI / 180);
  const double ndc_x = xe * focal / (4.0 / 3.0) / depth;
  const double ndc_y = ye * focal / depth;
  const int viewport_w = static_cast<int>(std::nearbyint(render_test::window_width() * 0.6));
  wx = static_cast<int>((ndc_x + 1) / 2 * viewport_w);
  wy = static_cast<int>((ndc_y + 1) / 2 * render_test::window_height());
}

class FloorTiles : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    demo::fill_mocapsize();
    demo::FLARE = 0;
    demo::MOCAP.NUMOFCONTROLS = demo::MOCAP_CONTROLS;
    demo::MOCAP.NUMOFKEYS = demo::MOCAP_FRAMES_NEEDED;
    demo::MOCAP.CONTROL = new mocap_io::MOCAP_CONTROL[demo::MOCAP_CONTROLS]{};
    for (int i = 0; i < demo::MOCAP_CONTROLS; ++i) {
      demo::MOCAP.CONTROL[i].POSITION = new mocap_io::MOCAP_VECTOR[demo::MOCAP_FRAMES_NEEDED];
      // Out of sight above the camera, but for the centre marker.
      place(i, 0, 0, i == 1 ? 0.0f : 50000.0f);
    }
  }
  void TearDown() override {
    if (IsSkipped()) return;
    for (int i = 0; i < demo::MOCAP_CONTROLS; ++i) delete[] demo::MOCAP.CONTROL[i].POSITION;
    delete[] demo::MOCAP.CONTROL;
    demo::MOCAP = {};
  }
  static void place(int control, float x, float y, float z) {
    for (int k = 0; k < demo::MOCAP_FRAMES_NEEDED; ++k) demo::MOCAP.CONTROL[control].POSITION[k] = {x, y, z};
  }
  static Rgb seen(float x, float y, float z = 0, float t = 0) {
    int wx = 0, wy = 0;
    part7_window_position(x, y, z, wx, wy, t);
    return render_test::pixel(wx, wy);
  }
};

TEST_F(FloorTiles, TheTileUnderAFootLightsUpBlue) {
  struct Case {
    float foot_x, foot_z;
    float probe_x;  // a point of the floor 80 units to the side
    Rgb colour;
  };
  const Case cases[] = {
      {150, 0, 0, {0.5f, 0.5f, 1}},     // 150 / 200 truncates: the tile around 0
      {-150, 0, 0, {0.5f, 0.5f, 1}},    // and so does -150
      {250, 0, 200, {0.5f, 0.5f, 1}},   // the next tile
      {250, 0, 0, {0, 0, 0}},           // ... leaves the first dark
      {150, 50, 0, {0.25f, 0.25f, 0.5f}},  // a raised foot lights it less
  };
  for (const Case& c : cases) {
    place(79, c.foot_x, 0, c.foot_z);
    place(71, 0, 0, 50000);
    demo::PART7(0);
    EXPECT_TRUE(render_test::near_rgb(seen(c.probe_x, 80), c.colour, 0.03f))
        << "foot at " << c.foot_x << " height " << c.foot_z;
  }
  // Both feet on one tile add up.
  place(79, 150, 0, 0);
  place(71, -150, 0, 0);
  demo::PART7(0);
  EXPECT_TRUE(render_test::near_rgb(seen(0, 80), {1, 1, 1}, 0.03f));
}

// Part 7 shows frame k = (t / 60 rounded, halves to even) mod NUMOFKEYS + 20
// of the take, and behind it the trail frames k - 1 ... k - 9 in fading grey:
// a foot lights its tile only where it stands at frame k, and a marker shows
// grey only where it stands at a trail frame.
TEST_F(FloorTiles, PartSevenShowsFrameKAndItsTrail) {
  struct Case {
    float t;
    int k;
  };
  for (const Case& c : {Case{0, 20}, Case{29, 20}, Case{30, 20}, Case{90, 22}, Case{58999, 1003}}) {
    SCOPED_TRACE(c.t);
    for (int f = 0; f < demo::MOCAP_FRAMES_NEEDED; ++f) {
      // On the floor only at frame k; a metre up (lighting nothing) at the others.
      demo::MOCAP.CONTROL[79].POSITION[f] = {150, 0, f == c.k ? 0.0f : 100.0f};
      // In sight only at the third trail frame.
      demo::MOCAP.CONTROL[5].POSITION[f] = {0, 0, f == c.k - 3 ? 150.0f : 50000.0f};
    }
    place(71, 0, 0, 50000);
    demo::PART7(c.t);
    EXPECT_TRUE(render_test::near_rgb(seen(0, 80, 0, c.t), {0.5f, 0.5f, 1}, 0.03f));
    const float grey = (9 - 3) / 55.0f;
    EXPECT_TRUE(render_test::near_rgb(seen(0, 0, 150, c.t), {grey, grey, grey}, 0.03f));
  }
}

// The keyboard of the studio scene follows the sync data's keys.
class Keyboard : public GlTest {
 protected:
  std::string dir;
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
    demo::fill_gomb();
    demo::SCENE4 = {};
    loom_io::_3DL_LOAD(demo::SCENE4, "3DData/studio_test4.3dl");
    dir = nj::test::make_temp_dir();
    write_sync(dir + "/keys.msd");
    kivmusicsync::MSLOADSYNCDATA(dir + "/keys.msd");
    kivmusicsync::MSRESCALETIME(10000);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    loom_io::_3DL_FREE(demo::SCENE4);
    nj::test::remove_tree(dir);
  }
  // Track 0: notes 28, 29, 40, 77, 78 from 0 ms, 40 up again at 2000 ms.
  // Track 1: nothing. Track 2: note 40 and 41. 12 tracks in all.
  static void write_sync(const std::string& path) {
    std::vector<kivmusicsync::TSYNCDATA> events;
    for (uint8_t note : {28, 29, 40, 77, 78}) events.push_back({0, kivmusicsync::EVENT_NOTE_ON, 0, note, 0});
    for (uint8_t note : {40, 41}) events.push_back({0, kivmusicsync::EVENT_NOTE_ON, 2, note, 0});
    events.push_back({2000, kivmusicsync::EVENT_NOTE_OFF, 0, 40, 0});
    std::vector<kivmusicsync::TSYNCTRACK> tracks(12);
    for (auto& track : tracks) track.NAME = kivutils::make_pstring("track");
    kivmusicsync::TMUSICSYNC sync{};
    sync.NAME = kivutils::make_pstring("keys");
    sync.TRACKNUM = 12;
    sync.LENGTH = 10000;
    sync.EVENTNUM = static_cast<int32_t>(events.size());
    sync.TRACKS = tracks.data();
    sync.EVENTS = events.data();
    kivmusicsync::write_sync_file(sync, path);
  }
  static std::vector<int> pressed_notes() {
    std::vector<int> notes;
    for (int i = 0; i < demo::KEYBOARD_KEYS; ++i) {
      const auto& key = demo::SCENE4.OBJ[demo::GOMB[i]];
      const bool down = key.MATERIAL == 41 || key.MATERIAL == 42;
      EXPECT_EQ(key.STATICROTATE.X, down ? 3.0f : 0.0f) << "note " << 29 + i;
      EXPECT_TRUE(key.MATERIAL >= 39 && key.MATERIAL <= 42) << "note " << 29 + i;
      if (down) notes.push_back(29 + i);
    }
    return notes;
  }
};

TEST_F(Keyboard, SynthModeShowsExactlyTheTracksKeys) {
  kivmusicsync::MSPROCESSMESSAGES(1000);
  demo::PARTX(1000, 0);
  EXPECT_EQ(pressed_notes(), (std::vector<int>{29, 40, 77}));  // 28 and 78 are off the keyboard
  kivmusicsync::MSPROCESSMESSAGES(2500);
  demo::PARTX(2500, 0);
  EXPECT_EQ(pressed_notes(), (std::vector<int>{29, 77}));
  demo::PARTX(2500, 1);
  EXPECT_TRUE(pressed_notes().empty());
}

TEST_F(Keyboard, AKeyDownOnTwoInstrumentsIsPressedOnce) {
  kivmusicsync::MSPROCESSMESSAGES(1000);
  const uint32_t both[] = {0, 2};
  demo::update_keyboard(both, 2);
  EXPECT_EQ(pressed_notes(), (std::vector<int>{29, 40, 41, 77}));
  const auto& key = demo::SCENE4.OBJ[demo::GOMB[40 - 29]];
  EXPECT_EQ(key.STATICROTATE.X, 3.0f);
}

// A loop over 1000 .. 2500 ms on the Base clock: after each jump back the
// keys are those of the loop's start again (note 40 goes up at 2000 ms).
TEST_F(Keyboard, AfterEachJumpOfALoopTheKeysAreThoseOfTheLoopsTime) {
  auto base = [](const char* name) { return kivutils::DLGETPROC(kivutils::BASELIB, name); };
  auto set_loop = reinterpret_cast<void (*)(int32_t, int32_t)>(base("SetLoop"));
  auto set_reset_time = reinterpret_cast<void (*)(int32_t)>(base("SetResetTime"));
  auto set_adjust = reinterpret_cast<void (*)(int32_t)>(base("SetAdjust"));
  auto reset = reinterpret_cast<void (*)()>(base("ResetTimer"));
  auto step = reinterpret_cast<void (*)()>(base("StepTimer"));
  auto get_time = reinterpret_cast<int32_t (*)()>(base("GetTime"));
  ASSERT_TRUE(set_loop && set_reset_time && set_adjust && reset && step && get_time);
  set_adjust(100000);  // 100 ms a frame
  set_reset_time(1000);
  set_loop(1000, 2500);
  reset();
  const uint32_t track0[] = {0};
  int jumps = 0;
  int32_t last = 0;
  for (int frame = 0; frame < 50; ++frame) {
    const int32_t t = get_time();
    if (t < last) ++jumps;
    last = t;
    kivmusicsync::MSPROCESSMESSAGES(t);
    demo::update_keyboard(track0, 1);
    SCOPED_TRACE("at " + std::to_string(t) + " ms");
    EXPECT_EQ(pressed_notes(), t < 2000 ? (std::vector<int>{29, 40, 77}) : (std::vector<int>{29, 77}));
    step();
  }
  EXPECT_EQ(jumps, 3);
  set_loop(0, 0);
  set_reset_time(0);
  set_adjust(0);
}

}  // namespace
