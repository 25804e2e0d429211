// The sound cache.
#include "zemble/sound.h"

void clean_up_sounds() {}
