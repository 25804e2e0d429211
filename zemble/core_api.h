// The game API published to scripts through luabind.
#pragma once

#include <string>

extern "C" {
#include <lua.h>
}

// Registers the classes and global functions into the state's global namespace.
void registerGameApi(lua_State* L);

void TriggerExit();
int get_screenx();
int get_screeny();
std::string get_mid_name();

class TextFrame;
// Text_SetColor: the colour of a text frame; a nil frame is left alone.
void tsc(TextFrame* frame, float r, float g, float b, float a);
