// The rest of the OpenGL 1.1 function set of `gl`; `luaopen_opengl` registers it after
// the common set.
#include "zemble/gl_binding.h"

const luaL_Reg opengl_full[] = {
    {nullptr, nullptr},
};
