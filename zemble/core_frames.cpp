// The UI layer.
#include "zemble/core_frames.h"

#include "zemble/core_lua.h"
#include "zemble/debug.h"
#include "zemble/perfbar.h"

void Layer::Render() const {
  PerfStack scope(0.5f, 0, 0);
  pushWrapped("render");
  if (callWrapped(0, 0) != 0) {
    logScriptFailure(false);
    CHECK(0);
  }
}
