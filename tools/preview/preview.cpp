// nightjar-preview — draws one scene (with its textures and particles) and/or
// one interface at a chosen frame or time, the way a timeline part draws them,
// and writes the picture to an image file. See usage() for the switches.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "3dloom/_3dl_io.h"
#include "3dloom/_3dl_io_textures.h"
#include "3dloom/_3dl_spline.h"
#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "ife/ife_main.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"

namespace {

const char* const USAGE =
    "usage: nightjar-preview [--scene FILE.3dl [--textures DIR] [--config FILE.cfg]]\n"
    "                        [--interface FILE.ife [--interface-textures DIR]]\n"
    "                        [--frame F] [--time T] [--particles [--pool N]]\n"
    "                        [--width W] [--height H] --out FILE.png\n"
    "\n"
    "Draws one scene and/or one interface like a timeline part does (clear, scene,\n"
    "particles, overlay on top) and writes the picture (.png, .tga, .bmp or .jpg).\n"
    "\n"
    "  --scene FILE        scene file to draw (needs camera position and target keys)\n"
    "  --textures DIR      folder of the scene's textures (default: Textures)\n"
    "  --config FILE       scene configuration text applied after loading\n"
    "  --interface FILE    interface file drawn over the scene\n"
    "  --interface-textures DIR  folder of the interface's textures (default: Textures)\n"
    "  --frame F           scene frame, may be fractional (default 0)\n"
    "  --time T            interface time (default: the scene frame)\n"
    "  --particles         give the scene a particle pool and run it once per whole\n"
    "                      frame from 0 up to F, as the demo does frame by frame\n"
    "  --pool N            particle pool size (default 5000, as the demo)\n"
    "  --width W, --height H  picture size in pixels (default 800 x 600)\n"
    "  --out FILE          the picture to write (required)\n"
    "\n"
    "Needs an X display (Xvfb works). Relative paths are taken from the current\n"
    "folder. A file that cannot be loaded ends the tool with the program's own\n"
    "message on stderr and exit status 3 (4 for a read error: the program's\n"
    "run-time error report); bad switches end it with status 2.\n";

struct Options {
  std::string scene, textures = "Textures", config;
  std::string interface, interface_textures = "Textures";
  float frame = 0.0f;
  float time = 0.0f;
  bool time_given = false;
  bool particles = false;
  int pool = 5000;
  int width = 800, height = 600;
  std::string out;
};

[[noreturn]] void bad_usage(const std::string& why) {
  std::fprintf(stderr, "nightjar-preview: %s\n\n%s", why.c_str(), USAGE);
  std::exit(2);
}

std::string absolute(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).lexically_normal().string();
}

float number(const std::string& switch_name, const std::string& text) {
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0') bad_usage(switch_name + " needs a number, not '" + text + "'");
  return v;
}

int whole(const std::string& switch_name, const std::string& text, int low, int high) {
  const float v = number(switch_name, text);
  if (v != static_cast<float>(static_cast<int>(v)) || v < low || v > high) {
    bad_usage(switch_name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return static_cast<int>(v);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    }
    if (a == "--particles") {
      o.particles = true;
      continue;
    }
    if (i + 1 >= argc) bad_usage("unknown switch or missing value: " + a);
    const std::string v = argv[++i];
    if (a == "--scene") o.scene = absolute(v);
    else if (a == "--textures") o.textures = absolute(v);
    else if (a == "--config") o.config = absolute(v);
    else if (a == "--interface") o.interface = absolute(v);
    else if (a == "--interface-textures") o.interface_textures = absolute(v);
    else if (a == "--frame") o.frame = number(a, v);
    else if (a == "--time") { o.time = number(a, v); o.time_given = true; }
    else if (a == "--pool") o.pool = whole(a, v, 1, 1000000);
    else if (a == "--width") o.width = whole(a, v, 16, 8192);
    else if (a == "--height") o.height = whole(a, v, 16, 8192);
    else if (a == "--out") o.out = absolute(v);
    else bad_usage("unknown switch: " + a);
  }
  // Defaults are folders beside the current folder, like the program's data tree.
  if (o.textures == "Textures") o.textures = absolute(o.textures);
  if (o.interface_textures == "Textures") o.interface_textures = absolute(o.interface_textures);
  if (o.out.empty()) bad_usage("--out is required");
  if (o.scene.empty() && o.interface.empty()) bad_usage("give --scene, --interface or both");
  if (!o.config.empty() && o.scene.empty()) bad_usage("--config needs --scene");
  if (!o.time_given) o.time = o.frame;
  return o;
}

void set_env(const char* name, const std::string& value, bool keep_existing) {
  if (keep_existing && std::getenv(name) != nullptr) return;
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// The GL state the program sets once its window is open.
void base_gl_state() {
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEARDEPTH(1.0);
  gl::GLDEPTHFUNC(GL_LESS);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLENABLE(GL_NORMALIZE);
  gl::GLENABLE(GL_LIGHTING);
}

void texture_identity() {
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
}

// The particle pool as it stands after the demo drew frames 0, 1, ... up to
// (not including) FRAME, one step each.
void run_particles_before(loom_format::_3DL_SCENE& scene, float frame) {
  if (scene.CAMPOSKEYS == 0 || scene.CAMTARGETKEYS == 0) return;  // the scene render reports it
  for (int step = 0; static_cast<float>(step) < frame; ++step) {
    loom_spline::SPLINE_CAMVECTORS(loom::CAMPOSITION, loom::CAMTARGET, scene, static_cast<float>(step));
    loom::_3DL_RENDERPARTICLES(scene, static_cast<float>(step));
  }
}

bool write_picture(const std::string& file, int width, int height) {
  std::vector<uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
  gl::GLPIXELSTOREI(GL_PACK_ALIGNMENT, 1);
  gl::GLREADPIXELS(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  kivutils::TXBITMAP picture{};
  picture.WIDTH = width;
  picture.HEIGHT = height;
  picture.BPP = 24;
  picture.IMAGESIZE = static_cast<int32_t>(rows.size());
  picture.IMAGE = rows.data();
  return kivutils::TXSAVE(file, &picture) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  set_env("NIGHTJAR_WIDTH", std::to_string(o.width), false);
  set_env("NIGHTJAR_HEIGHT", std::to_string(o.height), false);
  set_env("NIGHTJAR_FULLSCREEN", "0", false);
  // The picture is read back at exactly the size asked for.
  set_env("NIGHTJAR_ASPECT", "stretch", false);
  set_env("NIGHTJAR_RENDER_SCALE", "1", false);
  set_env("NIGHTJAR_VSYNC", "0", false);
  set_env("NIGHTJAR_NOSOUND", "1", false);
  set_env("NIGHTJAR_BATCH", "1", true);  // errors on stderr, no message box to wait for

  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  gl::startup();
  glu::startup();
  kivutils::SYSINIT();
  if (kivutils::WMINIT("nightjar preview") != 0) {
    std::fputs("nightjar-preview: the window could not be opened (is DISPLAY set?)\n", stderr);
    kivutils::SYSEXIT(1);
  }
  kivutils::TXSETQUALITY(kivutils::WMGETQUALITY());
  kivutils::TXSETBYTEORDER(1);
  base_gl_state();
  loom::_3DL_INITFRAMEBUFFER();

  loom_format::_3DL_SCENE scene{};
  ife_main::IFE_INTERFACE overlay{};
  const bool has_scene = !o.scene.empty();
  if (has_scene) {
    loom_io::_3DL_LOAD(scene, o.scene);
    if (!o.config.empty()) loom_io::_3DL_LOADCFG(scene, o.config);
    if (o.particles) loom::_3DL_GENPARTICLES(scene, o.pool);
    loom_io::_3DL_LOADTEXTURES(scene, o.textures);
  }
  if (!o.interface.empty()) ife_main::IFE_LOAD(overlay, o.interface, o.interface_textures);

  if (has_scene && o.particles) run_particles_before(scene, o.frame);
  loom::_3DL_CLEAR();
  if (has_scene) {
    loom::_3DL_RENDERSCENEANIM(scene, o.frame);
    texture_identity();
    if (o.particles) loom::_3DL_RENDERPARTICLES(scene, o.frame);
  } else {
    texture_identity();
  }
  gl::GLDISABLE(GL_LIGHTING);
  if (!o.interface.empty()) ife_main::IFE_RENDER(overlay, o.time);

  const int width = kivutils::WMGETWIDTH(), height = kivutils::WMGETHEIGHT();
  const bool written = write_picture(o.out, width, height);
  if (written) {
    std::printf("%s: %dx%d, %d objects and %d triangles drawn, %d particles\n", o.out.c_str(), width, height,
                loom::_3DL_RENDERED_OBJ, loom::_3DL_RENDERED_FACE, loom::_3DL_RENDERED_PARTICLE);
  } else {
    std::fprintf(stderr, "nightjar-preview: cannot write %s\n", o.out.c_str());
  }
  std::fflush(stdout);

  ife_main::IFE_FREE(overlay);
  if (has_scene) {
    loom::_3DL_FREEPARTICLES(scene);
    loom_io::_3DL_RELEASETEXTURES(scene);
    loom_io::_3DL_FREE(scene);
  }
  txman::TXMAN_RELEASE_ALL();
  kivutils::SYSEXIT(written ? 0 : 1);
}
