// The GLU entry points in the order they are bound: X(name, VARIABLE, used).
// `used` marks the ones the program calls: a library that lacks one of those
// is reported at start-up instead of crashing at the first call. Keep the
// flag in step with the code (a test checks every call site against it).
#pragma once

#define NIGHTJAR_GLU_ENTRY_POINTS(X) \
  X(gluLookAt, GLULOOKAT, 1) \
  X(gluOrtho2D, GLUORTHO2D, 1) \
  X(gluPerspective, GLUPERSPECTIVE, 1) \
  X(gluPickMatrix, GLUPICKMATRIX, 1) \
  X(gluProject, GLUPROJECT, 0) \
  X(gluUnProject, GLUUNPROJECT, 0) \
  X(gluErrorString, GLUERRORSTRING, 0) \
  X(gluScaleImage, GLUSCALEIMAGE, 0) \
  X(gluBuild1DMipmaps, GLUBUILD1DMIPMAPS, 0) \
  X(gluBuild2DMipmaps, GLUBUILD2DMIPMAPS, 1) \
  X(gluNewQuadric, GLUNEWQUADRIC, 0) \
  X(gluDeleteQuadric, GLUDELETEQUADRIC, 0) \
  X(gluQuadricDrawStyle, GLUQUADRICDRAWSTYLE, 0) \
  X(gluQuadricOrientation, GLUQUADRICORIENTATION, 0) \
  X(gluQuadricNormals, GLUQUADRICNORMALS, 0) \
  X(gluQuadricTexture, GLUQUADRICTEXTURE, 0) \
  X(gluQuadricCallback, GLUQUADRICCALLBACK, 0) \
  X(gluCylinder, GLUCYLINDER, 0) \
  X(gluSphere, GLUSPHERE, 0) \
  X(gluDisk, GLUDISK, 0) \
  X(gluPartialDisk, GLUPARTIALDISK, 0) \
  X(gluNewNurbsRenderer, GLUNEWNURBSRENDERER, 0) \
  X(gluDeleteNurbsRenderer, GLUDELETENURBSRENDERER, 0) \
  X(gluLoadSamplingMatrices, GLULOADSAMPLINGMATRICES, 0) \
  X(gluNurbsProperty, GLUNURBSPROPERTY, 0) \
  X(gluGetNurbsProperty, GLUGETNURBSPROPERTY, 0) \
  X(gluBeginCurve, GLUBEGINCURVE, 0) \
  X(gluEndCurve, GLUENDCURVE, 0) \
  X(gluNurbsCurve, GLUNURBSCURVE, 0) \
  X(gluBeginSurface, GLUBEGINSURFACE, 0) \
  X(gluEndSurface, GLUENDSURFACE, 0) \
  X(gluNurbsSurface, GLUNURBSSURFACE, 0) \
  X(gluBeginTrim, GLUBEGINTRIM, 0) \
  X(gluEndTrim, GLUENDTRIM, 0) \
  X(gluPwlCurve, GLUPWLCURVE, 0) \
  X(gluNurbsCallback, GLUNURBSCALLBACK, 0) \
  X(gluNewTess, GLUNEWTESS, 0) \
  X(gluTessCallback, GLUTESSCALLBACK, 0) \
  X(gluDeleteTess, GLUDELETETESS, 0) \
  X(gluBeginPolygon, GLUBEGINPOLYGON, 0) \
  X(gluEndPolygon, GLUENDPOLYGON, 0) \
  X(gluNextContour, GLUNEXTCONTOUR, 0) \
  X(gluTessVertex, GLUTESSVERTEX, 0) \
  X(gluGetString, GLUGETSTRING, 0)
