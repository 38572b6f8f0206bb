// txman — the texture manager: turns image files into GL textures and shares
// them.
//
// Every texture that comes from a file goes through TXMAN_LOAD, which returns
// the GL texture name. A file asked for again with the same filter is not
// loaded twice: its node counts one more reference, and TXMAN_UNLOAD deletes
// the GL texture when the last reference goes. The table is fixed (1001
// nodes) and lives for the whole run; callers only ever hold GL names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace txman {

inline constexpr int32_t MAXTEXTURES = 1000;  // highest node index

// Filter codes: the TEXTURETYPE argument of TXMAN_LOAD and a node's TEXTTYPE.
inline constexpr int32_t NEAREST = 0;
inline constexpr int32_t LINEAR = 1;
inline constexpr int32_t MIPMAP_NEAREST = 2;
inline constexpr int32_t MIPMAP_LINEAR = 3;

// Pixel formats, in bits per pixel.
inline constexpr int32_t RGB = 24;
inline constexpr int32_t RGBA = 32;

struct TXNODE {
  std::string NAME;      // file name as given, path included; "empty" in a free node
  uint32_t TEXTURE;      // GL texture name; 0 in a node never used
  bool UPLOADED;         // the image has been uploaded to GL
  bool EMPTY;            // the node is free
  int32_t TEXTTYPE;      // filter code; 3 in a free node
  int32_t REQS;          // loads minus unloads
  int32_t DATATYPE;      // bits per pixel of the image
};

extern TXNODE TEXTURES[MAXTEXTURES + 1];

// Frees every node. Runs at program start, before the program's own start-up.
void TXMAN_INIT();
// GL texture name of FILENAME uploaded with filter TEXTURETYPE, shared with an
// earlier load of the same name and filter. Fatal (MSGBOX) when the file cannot
// be decoded or every node is in use. Leaves the texture bound and
// GL_TEXTURE_2D enabled. Needs the GL context.
int32_t TXMAN_LOAD(std::string_view FILENAME, int32_t TEXTURETYPE);
// Drops one reference of the texture; deletes it with its last one. A name the
// table does not hold is ignored.
void TXMAN_UNLOAD(int32_t TEXTURE);
// Bits per pixel of a loaded texture; 0 for a name no node in use holds.
int32_t TXMAN_DATATYPE(int32_t TEXTURE);
// Writes the table listing to the text file FILENAME; silent when it cannot
// be created.
void TXMAN_INFO(std::string_view FILENAME);
// Deletes every uploaded texture and frees every node.
void TXMAN_RELEASE_ALL();
// Reads every uploaded texture again and uploads it under a new GL name.
void TXMAN_RELOAD_ALL();

}  // namespace txman
