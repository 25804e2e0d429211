// Deferred deletion of OpenGL names whose script handles were collected.
#include "zemble/gl_handles.h"

#include "zemble/core.h"

void runDeferredDeletions() {}
