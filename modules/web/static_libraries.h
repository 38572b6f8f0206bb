// The entry points of the libraries a page links into the program instead of
// opening them: X(name). Base, WM, TL and Vorbis are the modules' own (their
// headers declare them); zlib's are the two the program binds. OpenAL and
// GLU are served from their binding lists (src/al/al.h, src/gl/glu_names.h).
// To be replaced by the modules' interface lists once they exist.
#pragma once

#define NIGHTJAR_WEB_BASE_ENTRY_POINTS(X)                                                       \
  X(dlOpen) X(dlGetProc) X(dlClose) X(dbgInit) X(dbgLog) X(GetTime) X(ResetTimer) X(SetAdjust) \
  X(PauseTimer) X(StepTimer) X(SetStepRate) X(SetResetTime) X(GetResetCount) X(SetLoop) X(ShiftTimer)

#define NIGHTJAR_WEB_TL_ENTRY_POINTS(X)                                                          \
  X(txGetResult) X(txGetVersion) X(txFree) X(txGetDepth) X(txDup) X(tx24to32) X(tx24to8)        \
  X(txIntensity) X(txSetByteOrder) X(txSetVerbose) X(txSetQuality) X(txHFlip) X(txBGR2RGB) \
  X(txInit) X(txLoad) X(txSave)

#define NIGHTJAR_WEB_VORBIS_ENTRY_POINTS(X) X(v_open) X(v_close) X(v_size)

#define NIGHTJAR_WEB_WM_ENTRY_POINTS(X)                                                           \
  X(wmPreInit) X(wmInit) X(wmDone) X(wmUnLoad) X(wmGetWidth) X(wmGetHeight) X(wmGetDepth)          \
  X(wmGetFrequency) X(wmGetKeyTable) X(wmExitRequest) X(wmGetMemorySize) X(wmDirectRendering)     \
  X(wmSetTitle) X(wmUpdate) X(wmGetGLHandler) X(wmGetNoSound) X(wmGetFullscreen) X(wmGetQuality)  \
  X(MsgBox) X(wmGetStart) X(wmGetLoopStart) X(wmGetLoopEnd) X(wmGetAVOffset) X(wmGetAVSync)       \
  X(wmGetSettingsError) X(wmCaptureFailed)

#define NIGHTJAR_WEB_Z_ENTRY_POINTS(X) X(compress2) X(uncompress)

// Used GLU names emscripten has no code for (tools/web/gl_probe.sh).
#define NIGHTJAR_WEB_GLU_ABSENT(X) X(gluPickMatrix) X(gluBuild2DMipmaps)
