/*
 * Resolves every texture name of a loaded scene against the directory PATH and hands it to the
 * texture manager, first the materials' colour and environment maps, then the sprites of particle
 * emitters. Release walks the same records with the same flag tests and passes each stored handle
 * back to the manager.
 */
#include "3dloom/_3dl_io_textures.h"

#include <string>

#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"

namespace loom_io {

namespace {

std::string in_dir(std::string_view path, const kivutils::PString& name) {
  return std::string(path) + "/" + name.str();
}

// An emitter gets a sprite texture only when it is on and names one; loading and release both use
// this test.
bool emits_with_sprite(const _3DL_OBJECT& o) { return o.PARTICLE.ENABLED && !o.PARTICLE.TEXTURENAME.empty(); }

}  // namespace

void _3DL_LOADTEXTURES(_3DL_SCENE& SCENE, std::string_view PATH) {
  for (int32_t i = 0; i < SCENE.MATERIALS; ++i) {
    _3DL_MATERIAL& m = SCENE.MATERIAL[i];
    if (m.TEXTURED) {
      // Such a material takes whatever _3DL_FRAME_BUFFER_TEXTURE holds (0 until
      // _3DL_INITFRAMEBUFFER has made it), and its TEXTURETYPE keeps the value loading gave it.
      if (m.TEXTNAME == FRAMEBUFFER_TEXTURE_NAME) {
        m.TEXTURE = loom::_3DL_FRAME_BUFFER_TEXTURE;
      } else {
        m.TEXTURE = txman::TXMAN_LOAD(in_dir(PATH, m.TEXTNAME), m.MAGTYPE);
        m.TEXTURETYPE = static_cast<uint8_t>(txman::TXMAN_DATATYPE(m.TEXTURE));
      }
    }
    if (m.ENVMAP) m.ENVTEXTURE = txman::TXMAN_LOAD(in_dir(PATH, m.ENVTEXTNAME), txman::MIPMAP_LINEAR);
  }
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    _3DL_OBJECT& o = SCENE.OBJ[i];
    if (emits_with_sprite(o)) {
      o.PARTICLE.TEXTURE = txman::TXMAN_LOAD(in_dir(PATH, o.PARTICLE.TEXTURENAME), txman::MIPMAP_LINEAR);
    }
  }
}

void _3DL_RELEASETEXTURES(_3DL_SCENE& SCENE) {
  for (int32_t i = 0; i < SCENE.MATERIALS; ++i) {
    const _3DL_MATERIAL& m = SCENE.MATERIAL[i];
    if (m.TEXTURED) txman::TXMAN_UNLOAD(m.TEXTURE);
    if (m.ENVMAP) txman::TXMAN_UNLOAD(m.ENVTEXTURE);
  }
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    const _3DL_OBJECT& o = SCENE.OBJ[i];
    if (emits_with_sprite(o)) txman::TXMAN_UNLOAD(o.PARTICLE.TEXTURE);
  }
}

}  // namespace loom_io
