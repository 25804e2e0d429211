// Sounds by name: the sample cache and the playing sources.
#pragma once

// Stops every tracked source and frees every cached sample.
void clean_up_sounds();
