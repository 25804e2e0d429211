// Start-up, the frame loop and shut-down.
#include "zemble/core.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "vorn/font.h"
#include "vorn/input.h"
#include "vorn/input_stream.h"
#include "vorn/style.h"
#include "vorn/system.h"
#include "vorn/window.h"
#include "zemble/args.h"
#include "zemble/core_input.h"
#include "zemble/core_lua.h"
#include "zemble/debug.h"
#include "zemble/gl_handles.h"
#include "zemble/init.h"
#include "zemble/log_sink.h"
#include "zemble/perfbar.h"
#include "zemble/sound.h"

int phys_screenx = 0, phys_screeny = 0;
TableauFrame* world = nullptr;
bool exiting = false;

namespace {

VornKey const reload_key(140, -1);  // F12

// A descriptor opened while fd 0, 1 or 2 is closed takes that number: the display
// connection would then receive the log (or be read as standard input). Each closed one
// is held by /dev/null before anything else opens a descriptor.
void openClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so /dev/null gets exactly this number.
    open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

void buildFrameTree() {
  world = new TableauFrame;
  TableauFrame::ListId bar = world->AddChild(new Perfbar, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  world->MoveChild(bar, 100000);
  window()->AddFrame(new FocusFrame(world), 0.5f, 0.5f, 0.5f, 0.5f, 0);
}

void loadFont(std::string const& font_file) {
  char cwd[PATH_MAX];
  LOGF("path: %s\n", getcwd(cwd, sizeof cwd) ? cwd : "");
  LOGF("%s\n", font_file.c_str());
  FILE* test = std::fopen(font_file.c_str(), "r");
  CHECK(test);
  std::fclose(test);
  Font* font = Font::Load(InputStream(font_file));
  CHECK(font);
  InitDefaultFrameStyle(font);
}

// One pass of the frame loop; `last` is the previous clock reading.
void framePass(int& last, int argc, char const** argv) {
  system()->Think();
  int now;
  {
    PerfStack scope(0, 0, 0.5f);
    now = system()->GetTime();
    pushWrapped("UI_Loop");
    lua_pushnumber(L, now - last);
    if (callWrapped(1, 0) != 0) {
      logScriptFailure(true);
      CHECK(0);
    }
  }
  // The same key state that the script query IsKeyDownFrame reads.
  if (isKeyDownThisFrame(reload_key)) {
    meltdown();
    luashutdown();
    luainit(argc, argv);
  }
  {
    PerfStack scope(0, 0.5f, 0);
    pushWrapped("gcstep");
    if (callWrapped(0, 0) != 0) {
      logScriptFailure(true);
      CHECK(0);
    }
  }
  runDeferredDeletions();
  if (exiting) window()->Destroy();
  last = now;
}

}  // namespace

void zemble_init(std::string const& title, std::string const& font, int width, int height, int argc,
                 char const** argv) {
  openClosedStandardDescriptors();
  phys_screenx = width;
  phys_screeny = height;
  LogToFunction(log_to_debugstring, false);
  SetFatalErrorHandler(fatal, false);
  system()->Init();
  setInitFlagFile("zemble/settings");
  initProgram(&argc, &argv);
  window()->SetTitle(title);

  VornWindowSettings gws = {0, false, 128, 128, static_cast<float>(width) / static_cast<float>(height),
                            static_cast<float>(height) / static_cast<float>(width)};
  if (!window()->Create(width, height, false, gws))
    __AssertionFailure("zemble/core", __LINE__, "window()->Create(width, height, false, gws)");
  window()->EnableContinuousRedraw();

  loadFont(font);
  buildFrameTree();
  luainit(argc, argv);
  {
    KeyList keys;
    int last = system()->GetTime();
    while (window()->IsOpen()) framePass(last, argc, argv);
  }
  meltdown();
  luashutdown();
  clean_up_sounds();
  system()->ShutDown();
  LOGF("exiting");
}
