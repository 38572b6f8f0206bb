#include "main/includes/synth.h"

#include <string>

#include "3dloom/_3dloom.h"
#include "gl/gl.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivutils/kivutils.h"
#include "main/includes/data.h"
#include "main/includes/misc.h"
#include "main/includes/vars.h"

namespace demo {

void PARTX(float T, int32_t CHANNEL) {
  loom::_3DL_CLEAR();
  const uint32_t instrument = static_cast<uint32_t>(CHANNEL);
  update_keyboard(&instrument, 1);
  loom::_3DL_RENDERSCENEANIM(SCENE4, SYNTH_SCENE_FRAME);
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
  gl::GLDISABLE(GL_LIGHTING);
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
  loom::_3DL_RENDERPARTICLES(SCENE4, SYNTH_SCENE_FRAME);
}

void check_synth_switch(bool channel_given, const char* text) {
  if (channel_given) return;
  kivutils::end_with_message(
      std::string("The switch \"-synth\" needs a sync track number, for example: nightjar -synth 3. "
                  "Given: \"") + (text ? text : "") + "\".",
      kivutils::EXIT_CODE_BAD_SWITCH);
}

void check_synth_track() {
  const int tracks = kivmusicsync::INSTRUMENTNUM;
  if (SYNTHCHANNEL < static_cast<uint32_t>(tracks)) return;
  const std::string range = tracks > 0 ? "0 to " + kivutils::int_to_str(tracks - 1) : "none";
  kivutils::end_with_message("The sync data \"Data/demo21.msd\" has no track " +
                                 kivutils::int_to_str(SYNTHCHANNEL) +
                                 " for \"-synth\"; its tracks are " + range + ".",
                             kivutils::EXIT_CODE_BAD_SWITCH);
}

}  // namespace demo
