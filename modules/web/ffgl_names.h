// The GL 1.1 and GLU names the page's fixed-function layer (ffgl.cpp)
// serves, X(name): the page's GL and GLU libraries hand out these and no
// other, so the program's start-up check names every used one missing here.
// The GL list is gl_names.h's used names plus those the WM module's screen
// and capture units call (modules/wm/wm_gl.h).
#pragma once

// clang-format off
#define NIGHTJAR_FFGL_ENTRY_POINTS(X) \
  X(glClearColor) X(glClear) X(glAlphaFunc) X(glBlendFunc) X(glCullFace) X(glFrontFace) \
  X(glPointSize) X(glLineWidth) X(glPolygonMode) X(glScissor) X(glEnable) X(glDisable) \
  X(glIsEnabled) X(glColorMask) X(glGetFloatv) X(glGetIntegerv) X(glPushAttrib) X(glPopAttrib) \
  X(glRenderMode) X(glGetError) X(glGetString) X(glFinish) X(glFlush) X(glHint) \
  X(glClearDepth) X(glDepthFunc) X(glDepthMask) X(glMatrixMode) X(glOrtho) X(glViewport) \
  X(glPushMatrix) X(glPopMatrix) X(glLoadIdentity) X(glLoadMatrixf) X(glMultMatrixf) \
  X(glRotatef) X(glScalef) X(glTranslatef) X(glBegin) X(glEnd) X(glVertex2f) X(glVertex3f) \
  X(glVertex3fv) X(glNormal3f) X(glNormal3fv) X(glColor3f) X(glColor4f) X(glTexCoord2f) \
  X(glRasterPos3f) X(glShadeModel) X(glLightf) X(glLightfv) X(glLightModeli) \
  X(glLightModelfv) X(glMaterialf) X(glMateriali) X(glMaterialfv) X(glPixelStorei) \
  X(glReadBuffer) X(glReadPixels) X(glTexGeni) X(glTexEnvf) X(glTexEnvi) X(glTexParameteri) \
  X(glTexImage2D) X(glSelectBuffer) X(glInitNames) X(glLoadName) X(glPushName) X(glPopName) \
  X(glEnableClientState) X(glDisableClientState) X(glPushClientAttrib) X(glPopClientAttrib) \
  X(glVertexPointer) X(glNormalPointer) X(glColorPointer) X(glTexCoordPointer) \
  X(glDrawArrays) X(glDrawElements) X(glGenTextures) X(glDeleteTextures) X(glBindTexture) \
  X(glCopyTexImage2D) X(glCopyTexSubImage2D)

#define NIGHTJAR_FFGL_GLU_ENTRY_POINTS(X) \
  X(gluLookAt) X(gluOrtho2D) X(gluPerspective) X(gluPickMatrix) X(gluBuild2DMipmaps)

// The WebGL 1 (OpenGL ES 2) functions the layer itself calls: the page
// links them; a desktop build of the layer (its tests, the host build that
// draws through it) binds them from the desktop GL library.
#define NIGHTJAR_FFGL_BACKEND_ENTRY_POINTS(X) \
  X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindTexture) X(glBlendFunc) \
  X(glBufferData) X(glClear) X(glClearColor) X(glClearDepthf) X(glColorMask) X(glCompileShader) \
  X(glCopyTexImage2D) X(glCopyTexSubImage2D) X(glCreateProgram) X(glCreateShader) X(glCullFace) \
  X(glDeleteTextures) X(glDepthFunc) X(glDepthMask) X(glDisable) X(glDrawArrays) X(glEnable) \
  X(glEnableVertexAttribArray) X(glFinish) X(glFlush) X(glFrontFace) X(glGenBuffers) \
  X(glGenTextures) X(glGenerateMipmap) X(glGetError) X(glGetFloatv) X(glGetIntegerv) X(glGetString) \
  X(glGetUniformLocation) X(glLineWidth) X(glLinkProgram) X(glPixelStorei) X(glReadPixels) \
  X(glScissor) X(glShaderSource) X(glTexImage2D) X(glTexParameteri) X(glUniform1f) X(glUniform1fv) \
  X(glUniform1i) X(glUniform3fv) X(glUniform4fv) X(glUniformMatrix3fv) X(glUniformMatrix4fv) \
  X(glUseProgram) X(glVertexAttribPointer) X(glViewport)
// clang-format on
