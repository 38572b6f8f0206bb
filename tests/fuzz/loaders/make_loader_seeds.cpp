// Writes the seed corpora of the loader fuzz targets with the real writers:
//   make_loader_seeds DIR   ->  DIR/fuzz_scene, DIR/fuzz_config, DIR/fuzz_mocap,
//                               DIR/fuzz_sync, and DIR/fuzz_config.dict
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "3dloom/_3dl_io.h"
#include "fuzz_harness.h"
#include "kivmusicsync/kivmusicsync.h"
#include "mocap/mocap_io.h"
#include "scene_fixture.h"

namespace {

// Makes ROOT/NAME, reusing it when it already exists, and returns it with a trailing slash so
// callers append file names.
std::string folder(const std::string& root, const std::string& name) {
  const std::string path = root + "/" + name;
  mkdir(path.c_str(), 0755);
  return path + "/";
}

void write_text(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Seeds come from the fixture scenes through the real writer, so they have the writer's exact
// layout; each scene is freed once saved.
void scene_seeds(const std::string& dir) {
  loom_format::_3DL_SCENE full = scene_test::make_full_scene();
  loom_io::_3DL_SAVE(full, dir + "full.3dl");
  loom_io::_3DL_FREE(full);
  loom_format::_3DL_SCENE tiny = scene_test::make_tiny_scene();
  loom_io::_3DL_SAVE(tiny, dir + "tiny.3dl");
  loom_io::_3DL_FREE(tiny);
}

void config_seeds(const std::string& dir, const std::string& root) {
  loom_format::_3DL_SCENE full = scene_test::make_full_scene();
  // dump.cfg is the full scene's configuration as _3DL_DUMPCFG writes it; hand.cfg adds lines for
  // the camera, materials, objects and a light, plus a comment line and a negative value.
  loom_io::_3DL_DUMPCFG(full, dir + "dump.cfg");
  loom_io::_3DL_FREE(full);
  write_text(dir + "hand.cfg",
             "camerafov=1.5\nmaterial(Glass).blend=260\nobject(obj1).material=1\n"
             "object(obj2).passno=3\nobject(obj0).rendermode=1\nlight(Omni03).pos=1,2,3\n"
             "#comment\nobject(obj0).newparticle=-7\n");
  std::string dict;
  // Config keys, pieces of their syntax and some material, object and light names, written one
  // quoted token per line into a dictionary beside the corpus folders.
  for (const char* word :
       {"material(", "object(", "light(", ").", "=", ",", "camerafov=", "cameranear=",
        "camerafar=", "texturename", "transparency", "utile", "vtile", "textured", "ambient",
        "diffuse", "specular", "shine", "envmap", "envmaptexture", "magtype", "receivelight",
        "depthtest", "alphatest", "texturewrap", "constantalpha", "flaresize", "blend",
        "material", "rendermode", "visible", "particleenabled", "deltavector",
        "deltavectorspread", "color", "colorspread", "colorattrib", "power", "deltapower",
        "newparticle", "particletexture", "size", "passno", "backfacecull", "enabled", "pos",
        "Wood", "Glass", "obj0", "obj1", "obj2", "Omni00", "Omni03"}) {
    dict += "\"" + std::string(word) + "\"\n";
  }
  write_text(root + "/fuzz_config.dict", dict);
}

void mocap_seeds(const std::string& dir) {
  // Three controls of four keys share one position array: control c points at the slice starting
  // at 4 * c, and its key k is {c, 2k, 180}, so control 2 key 3 holds {2, 6, 180}.
  std::vector<mocap_io::MOCAP_CONTROL> controls(3);
  std::vector<mocap_io::MOCAP_VECTOR> positions(3 * 4);
  for (int c = 0; c < 3; ++c) {
    // Zeroing the whole name image first leaves the bytes after the name zero rather than
    // indeterminate.
    std::memset(controls[c].NAME.image, 0, sizeof controls[c].NAME.image);
    controls[c].NAME.set("control" + std::to_string(c));
    controls[c].POSITION = positions.data() + 4 * c;
    for (int k = 0; k < 4; ++k) positions[4 * c + k] = {1.0f * c, 2.0f * k, 180};
  }
  mocap_io::MOCAP_SCENE take{controls.data(), 3, 4};
  mocap_io::MOCAP_SAVE(take, dir + "take.mcd");
  mocap_io::MOCAP_SCENE empty{nullptr, 0, 0};
  mocap_io::MOCAP_SAVE(empty, dir + "empty.mcd");
}

void sync_seeds(const std::string& dir) {
  using namespace kivmusicsync;
  std::vector<TSYNCTRACK> tracks(3);
  for (int t = 0; t < 3; ++t) tracks[t].NAME = kivutils::make_pstring("track" + std::to_string(t));
  std::vector<TSYNCDATA> events;
  // Twenty-four events 40 time units apart, with the type cycling 1, 2, 3 and the track i % 3; i =
  // 5 gives {200, 3, 2, 5, 5} and i = 4 gives {160, 2, 1, 40, 4}.
  for (int i = 0; i < 24; ++i) {
    const uint8_t type = static_cast<uint8_t>(1 + i % 3);
    events.push_back({i * 40, type, static_cast<uint8_t>(i % 3),
                      static_cast<uint8_t>(type == 3 ? i % 120 : 36 + i), static_cast<uint8_t>(i)});
  }
  // The counts 3 and 24 match the tracks and events vectors, whose storage the struct borrows and
  // which stay alive until write_sync_file returns.
  TMUSICSYNC sync{kivutils::make_pstring("seed"), 120, 96, 3, 1000, 24, tracks.data(),
                  events.data()};
  write_sync_file(sync, dir + "piece.msd");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_loader_seeds DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  // start binds zlib before any writer runs; catch_fatal turns a fatal message from any writer
  // into its text, printed before exiting with status 1.
  fuzz::start();
  const auto fatal = nj::test::catch_fatal([&] {
    scene_seeds(folder(root, "fuzz_scene"));
    config_seeds(folder(root, "fuzz_config"), root);
    mocap_seeds(folder(root, "fuzz_mocap"));
    sync_seeds(folder(root, "fuzz_sync"));
  });
  if (fatal) std::fprintf(stderr, "%s\n", fatal->text.c_str());
  return fatal ? 1 : 0;
}
