// Camera curves and linear tracks at given frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "3dloom/_3dl_spline.h"

using namespace loom_format;
using namespace loom_spline;

namespace {

// Absolute tolerance for each coordinate of a computed point.
constexpr float kTol = 1e-5f;

void expect_vec(const _3DL_VECTOR& v, float x, float y, float z) {
  EXPECT_NEAR(v.X, x, kTol);
  EXPECT_NEAR(v.Y, y, kTol);
  EXPECT_NEAR(v.Z, z, kTol);
}

// A scene whose camera position and target run on KEYS (both tracks alike).
struct CameraScene {
  std::vector<_3DL_KEYVECTOR> keys;
  std::vector<_3DL_VECTOR> pos_ease, target_ease;
  _3DL_SCENE scene;

  // Position and target share the same key vector, so the two curves must agree exactly, which
  // at() checks on every call. The vectors own the memory, so the scene is never passed to
  // _3DL_FREE. SPLINE_INITIALIZE fills the ease arrays and therefore runs after the pointers are
  // set.
  explicit CameraScene(std::vector<_3DL_KEYVECTOR> k) : keys(std::move(k)) {
    std::memset(static_cast<void*>(&scene), 0, sizeof scene);
    pos_ease.resize(keys.size());
    target_ease.resize(keys.size());
    scene.CAMPOSKEYS = scene.CAMTARGETKEYS = static_cast<int32_t>(keys.size());
    scene.CAMPOSITION = scene.CAMTARGET = keys.data();
    scene.CAMPOSEASE = pos_ease.data();
    scene.CAMTARGETEASE = target_ease.data();
    SPLINE_INITIALIZE(scene);
  }
  _3DL_VECTOR at(float frame) {
    _3DL_VECTOR pos{}, target{};
    SPLINE_CAMVECTORS(pos, target, scene, frame);
    EXPECT_EQ(std::memcmp(&pos, &target, sizeof pos), 0);
    return pos;
  }
};

// Keys are frame then x, y, z. The first ease is (P1-P0)/6 = (10,0,0)/6, the inner ease is
// (P2-P0)/6 = (10,10,0)/6, and the last is (P2-P1)/6 = (0,10,0)/6. Between keys the curve bends
// off the straight line, giving y = -0.625 at frame 5. Frames before the first key or after the
// last clamp to the end points.
TEST(Spline, CameraCurveThroughThreeKeys) {
  CameraScene cam({{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 10, 10, 0}});
  expect_vec(cam.pos_ease[0], 10.0f / 6, 0, 0);
  expect_vec(cam.pos_ease[1], 10.0f / 6, 10.0f / 6, 0);
  expect_vec(cam.pos_ease[2], 0, 10.0f / 6, 0);
  expect_vec(cam.at(5), 5, -0.625f, 0);
  expect_vec(cam.at(15), 10.625f, 5, 0);
  expect_vec(cam.at(10), 10, 0, 0);  // an inner key exactly
  expect_vec(cam.at(0), 0, 0, 0);
  expect_vec(cam.at(20), 10, 10, 0);
  expect_vec(cam.at(-3), 0, 0, 0);
  expect_vec(cam.at(25), 10, 10, 0);
}

TEST(Spline, OneKeyHoldsAndTwoKeysEaseAlongTheLine) {
  CameraScene one({{7, 1, 2, 3}});
  for (float frame : {-100.0f, 7.0f, 7.5f, 1e6f}) expect_vec(one.at(frame), 1, 2, 3);

  // Both eases equal (P1-P0)/6 = (6,12,-6)/6 = (1,2,-1).
  CameraScene two({{0, 0, 0, 0}, {10, 6, 12, -6}});
  expect_vec(two.pos_ease[0], 1, 2, -1);
  expect_vec(two.pos_ease[1], 1, 2, -1);
  expect_vec(two.at(5), 3, 6, -3);  // t = 0.5: the midpoint
  // Cubic ease-in: at t = 0.1 the point is short of a tenth of the way.
  const _3DL_VECTOR early = two.at(1);
  EXPECT_GT(early.X, 0);
  EXPECT_LT(early.X, 0.6f);
}

// Sampling 0.001 frames either side of keys 4 and 9 checks that the curve has no jump there.
// Evaluating 15.5 again after going back to 2.25 must give the same bits, so an earlier call
// cannot change a later result.
TEST(Spline, CameraCurveIsContinuousAcrossInnerKeysAndFractionalFrames) {
  CameraScene cam({{0, 0, 0, 0}, {4, 3, 1, 0}, {9, 5, 5, 2}, {20, -1, 8, 4}});
  for (float key : {4.0f, 9.0f}) {
    const _3DL_VECTOR before = cam.at(key - 0.001f);
    const _3DL_VECTOR after = cam.at(key + 0.001f);
    EXPECT_NEAR(before.X, after.X, 0.01f);
    EXPECT_NEAR(before.Y, after.Y, 0.01f);
  }
  // Frames move backwards as well as forwards.
  const _3DL_VECTOR late = cam.at(15.5f);
  cam.at(2.25f);
  const _3DL_VECTOR again = cam.at(15.5f);
  EXPECT_EQ(std::memcmp(&late, &again, sizeof late), 0);
}

TEST(Spline, CameraTrackWithoutKeysGivesTheOrigin) {
  _3DL_SCENE scene;
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  _3DL_VECTOR pos{1, 1, 1}, target{1, 1, 1};
  // Outputs start nonzero so the test shows they are overwritten with the origin.
  SPLINE_CAMVECTORS(pos, target, scene, 3);
  expect_vec(pos, 0, 0, 0);
  expect_vec(target, 0, 0, 0);
}

// Only object 1 has keys, at frames 0, 10 and 30. Frame 20 lies halfway between 10 and 30, so x
// goes from 10 to -10 and gives 0. Light 5 uses only the first two keys, so at frame 25, past its
// last key at 10, it holds (10,20,30).
TEST(Spline, LinearObjectAndLightTracks) {
  _3DL_KEYVECTOR keys[3] = {{0, 0, 0, 0}, {10, 10, 20, 30}, {30, -10, 20, 30}};
  _3DL_OBJECT objects[2] = {};
  objects[1].POSKEYS = 3;
  objects[1].POSITION = keys;
  _3DL_SCENE scene;
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  scene.OBJECTS = 2;
  scene.OBJ = objects;
  scene.LIGHT[5].POSKEYS = 2;
  scene.LIGHT[5].POSITION = keys;

  struct Case {
    float frame;
    float x, y, z;
  };
  for (const Case& c : {Case{2.5f, 2.5f, 5, 7.5f}, Case{-1, 0, 0, 0}, Case{0, 0, 0, 0},
                        Case{10, 10, 20, 30}, Case{20, 0, 20, 30}, Case{40, -10, 20, 30}}) {
    SCOPED_TRACE(c.frame);
    _3DL_VECTOR v{};
    SPLINE_LINEAR_POS(v, scene, 1, c.frame);
    expect_vec(v, c.x, c.y, c.z);
  }
  _3DL_VECTOR light{};
  SPLINE_LIGHT_POS(light, scene, 5, 2.5f);
  expect_vec(light, 2.5f, 5, 7.5f);
  SPLINE_LIGHT_POS(light, scene, 5, 25);  // past the light's last key
  expect_vec(light, 10, 20, 30);
}

}  // namespace
