// The OpenGL 2.0 shader and program function set of `gl`; `luaopen_opengl_ext` registers it.
#include "zemble/gl_binding.h"

const luaL_Reg opengl_ext[] = {
    {nullptr, nullptr},
};
