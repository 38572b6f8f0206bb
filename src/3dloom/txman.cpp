#include "3dloom/txman.h"

#include "gl/gl.h"
#include "gl/glu.h"
#include "kivutils/misc.h"
#include "kivutils/tl.h"
#include "kivutils/wm.h"

namespace txman {

TXNODE TEXTURES[MAXTEXTURES + 1];

namespace {

// The table is ready before any other start-up code can load a texture.
[[maybe_unused]] const bool table_ready = (TXMAN_INIT(), true);

bool in_use_and_uploaded(const TXNODE& node) { return !node.EMPTY && node.UPLOADED; }

void free_node(TXNODE& node) {
  node.NAME = "empty";
  node.TEXTURE = 0;
  node.UPLOADED = false;
  node.EMPTY = true;
  node.TEXTTYPE = MIPMAP_LINEAR;
  node.REQS = 0;
}

[[noreturn]] void loader_error(std::string_view detail) {
  kivutils::MSGBOX("Error occoured ! Texture Loader Error. " + std::string(detail));
}

// Only RGB and RGBA images can be handed to GL as GL_RGB / GL_RGBA rows; any
// other depth would make GL read past the end of the image.
void check_depth(const kivutils::TXBITMAP& image, std::string_view name) {
  if (image.BPP != RGB && image.BPP != RGBA) {
    loader_error("Unsupported pixel format, " + kivutils::int_to_str(image.BPP) +
                 " bits per pixel. ( " + std::string(name) + " )");
  }
}

void set_filters(GLint min_filter, GLint mag_filter) {
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
}

// Sets the node's filters and uploads IMAGE into the bound texture. Rows are
// tightly packed, so the unpack alignment is 1 during the upload and restored
// afterwards: the GL state the caller sees is unchanged.
void upload(TXNODE& node, const kivutils::TXBITMAP& image) {
  const GLenum format = image.BPP == RGBA ? GL_RGBA : GL_RGB;
  const GLint components = image.BPP / 8;
  node.DATATYPE = image.BPP;
  GLint alignment = 4;
  gl::GLGETINTEGERV(GL_UNPACK_ALIGNMENT, &alignment);
  gl::GLPIXELSTOREI(GL_UNPACK_ALIGNMENT, 1);
  switch (node.TEXTTYPE) {
    case NEAREST:
    case LINEAR: {
      const GLint filter = node.TEXTTYPE == NEAREST ? GL_NEAREST : GL_LINEAR;
      set_filters(filter, filter);
      gl::GLTEXIMAGE2D(GL_TEXTURE_2D, 0, components, image.WIDTH, image.HEIGHT, 0, format,
                       GL_UNSIGNED_BYTE, image.IMAGE);
      break;
    }
    case MIPMAP_NEAREST:
    case MIPMAP_LINEAR:
      if (node.TEXTTYPE == MIPMAP_NEAREST) {
        set_filters(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
      } else {
        set_filters(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
      }
      glu::GLUBUILD2DMIPMAPS(GL_TEXTURE_2D, components, image.WIDTH, image.HEIGHT, format,
                             GL_UNSIGNED_BYTE, image.IMAGE);
      break;
    default:
      break;  // an unknown filter code sets no filter and uploads nothing
  }
  gl::GLPIXELSTOREI(GL_UNPACK_ALIGNMENT, alignment);
}

void new_gl_texture(TXNODE& node) {
  GLuint name = 0;
  gl::GLGENTEXTURES(1, &name);
  node.TEXTURE = name;
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, name);
}

int32_t shared_texture(std::string_view name, int32_t type) {
  int32_t result = 0;
  for (TXNODE& node : TEXTURES) {
    if (node.NAME == name && node.TEXTTYPE == type && in_use_and_uploaded(node)) {
      result = static_cast<int32_t>(node.TEXTURE);
      node.REQS += 1;
    }
  }
  return result;
}

TXNODE& lowest_free_node(std::string_view name) {
  for (TXNODE& node : TEXTURES) {
    if (node.EMPTY) return node;
  }
  kivutils::MSGBOX("Error occoured ! Texture Manager Error. All " +
                   kivutils::int_to_str(MAXTEXTURES + 1) + " textures are in use. ( " +
                   std::string(name) + " )");
}

}  // namespace

void TXMAN_INIT() {
  for (TXNODE& node : TEXTURES) free_node(node);
}

int32_t TXMAN_LOAD(std::string_view FILENAME, int32_t TEXTURETYPE) {
  const int32_t shared = shared_texture(FILENAME, TEXTURETYPE);
  if (shared != 0) return shared;

  TXNODE& node = lowest_free_node(FILENAME);
  node.NAME = std::string(FILENAME);
  node.EMPTY = false;
  node.TEXTTYPE = TEXTURETYPE;
  node.REQS = 1;

  kivutils::TXBITMAP* image = kivutils::TXLOAD(FILENAME);
  if (image == nullptr) loader_error("( " + std::string(FILENAME) + " )");
  check_depth(*image, FILENAME);
  new_gl_texture(node);
  upload(node, *image);
  node.UPLOADED = true;
  kivutils::TXFREE(image);
  return static_cast<int32_t>(node.TEXTURE);
}

void TXMAN_UNLOAD(int32_t TEXTURE) {
  for (TXNODE& node : TEXTURES) {
    if (node.TEXTURE != static_cast<uint32_t>(TEXTURE) || !in_use_and_uploaded(node)) continue;
    node.REQS -= 1;
    if (node.REQS < 1) {
      const GLuint name = node.TEXTURE;
      gl::GLDELETETEXTURES(1, &name);
      node.EMPTY = true;
      node.UPLOADED = false;
    }
  }
}

int32_t TXMAN_DATATYPE(int32_t TEXTURE) {
  int32_t result = 0;
  for (const TXNODE& node : TEXTURES) {
    if (node.TEXTURE == static_cast<uint32_t>(TEXTURE) && in_use_and_uploaded(node)) {
      result = node.DATATYPE;
    }
  }
  return result;
}

void TXMAN_INFO(std::string_view FILENAME) {
  kivutils::RtFile file;
  if (!kivutils::rt_rewrite_try(file, FILENAME)) return;
  kivutils::rt_write_line(file, "velvet!orbitals texture management system");
  kivutils::rt_write_line(file, " ");
  for (const TXNODE& node : TEXTURES) {
    if (node.EMPTY) continue;
    kivutils::rt_write_line(file, node.NAME + " OpenGL ref.:" + kivutils::int_to_str(node.TEXTURE) +
                                      " uploaded:" + (node.UPLOADED ? "TRUE" : "FALSE") +
                                      " type:" + kivutils::int_to_str(node.TEXTTYPE) +
                                      " reqs.:" + kivutils::int_to_str(node.REQS));
  }
  kivutils::rt_close(file);
}

void TXMAN_RELEASE_ALL() {
  for (const TXNODE& node : TEXTURES) {
    if (in_use_and_uploaded(node)) {
      const GLuint name = node.TEXTURE;
      gl::GLDELETETEXTURES(1, &name);
    }
  }
  TXMAN_INIT();
}

void TXMAN_RELOAD_ALL() {
  for (TXNODE& node : TEXTURES) {
    if (!in_use_and_uploaded(node)) continue;
    kivutils::TXBITMAP* image = kivutils::TXLOAD(node.NAME);
    if (image == nullptr) loader_error("(NIL RETURN VALUE)");
    check_depth(*image, node.NAME);
    const GLuint old_name = node.TEXTURE;
    gl::GLDELETETEXTURES(1, &old_name);
    new_gl_texture(node);
    upload(node, *image);
    node.UPLOADED = true;
    kivutils::TXFREE(image);
  }
}

}  // namespace txman
