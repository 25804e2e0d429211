// The game's identity strings.
#include "game.h"

// Without game.h's extern declarations above, these const definitions would have internal linkage.
char const* const game_version = "1.0";
char const* const game_fullname = "Lumen Drift";
char const* const game_midname = "LumenDrift";
char const* const game_slug = "lumen_drift";
char const* const game_platform = "osx";
