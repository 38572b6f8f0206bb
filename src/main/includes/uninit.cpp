#include "main/includes/uninit.h"

#include "3dloom/_3dl_io.h"
#include "3dloom/_3dl_io_textures.h"
#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "ife/ife_main.h"
#include "main/includes/data.h"
#include "main/includes/textures.h"
#include "mocap/mocap_io.h"

namespace demo {

void FREEDATA() {
  for (ife_main::IFE_INTERFACE* overlay : {&_2DSCENE, &_2DSCENE1, &_2DSCENE2, &_2DSCENE3, &FADEIN,
                                           &_2DSCENE4, &_2DSCENE5, &_2DSCENE6, &_2DSCENE7,
                                           &FADEOUT}) {
    ife_main::IFE_FREE(*overlay);
  }
  for (loom_format::_3DL_SCENE* scene : {&SCENE1, &SCENE2, &SCENE4, &SCENE5}) {
    loom::_3DL_FREEPARTICLES(*scene);
  }
  for (loom_format::_3DL_SCENE* scene : {&SCENE, &SCENE1, &SCENE2, &SCENE4, &SCENE5}) {
    loom_io::_3DL_RELEASETEXTURES(*scene);
  }
  for (loom_format::_3DL_SCENE* scene : {&SCENE, &SCENE1, &SCENE2, &SCENE4, &SCENE5}) {
    loom_io::_3DL_FREE(*scene);
  }
  mocap_io::MOCAP_FREE(MOCAP);
  txman::TXMAN_UNLOAD(FLARE);
  UNLOADZSIZSA();
  txman::TXMAN_RELEASE_ALL();
}

}  // namespace demo
