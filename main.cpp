// The game's entry point: hands the title, the font and the window size to the engine.
#include "zemble/core.h"

int main(int argc, char** argv) {
  zemble_init("Lumen Drift", "Corvine.ttf", 1024, 768, argc, const_cast<char const**>(argv));
  return 0;
}
