// How the C library's allocator hands large blocks back to the system.
#pragma once

// Fixes glibc's mmap and trim thresholds at their default of 128 KiB, so that they no longer
// follow the blocks the program frees. Called once at start, before any thread runs.
void fixHeapThresholds();
