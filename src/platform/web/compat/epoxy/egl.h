#pragma once
// See epoxy/gl.h beside this file: emscripten's own EGL.
#include <EGL/egl.h>
