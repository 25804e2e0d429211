// The game's identity, defined once in game.cpp and read by the engine.
#pragma once

extern char const* const game_version;
extern char const* const game_fullname;
extern char const* const game_midname;
extern char const* const game_slug;
extern char const* const game_platform;
