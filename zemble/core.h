// The engine's start-up, frame loop and shut-down, and the globals they own.
#pragma once

#include <string>

#include "vorn/frame.h"

extern int phys_screenx, phys_screeny;
extern TableauFrame* world;
extern bool exiting;

// Starts everything, runs the frame loop until the window is gone, shuts down in order.
// Returns only after an orderly shut-down.
void zemble_init(std::string const& title, std::string const& font, int width, int height, int argc,
                 char const** argv);

// Runs the frame loop's deferred deletions of OpenGL names queued by collected handles.
void runDeferredDeletions();
