// Fixed thresholds for glibc's allocator, so large passing blocks do not stay in the heap.
#include "zemble/heap_thresholds.h"

#include <malloc.h>

namespace {

constexpr int kThreshold = 128 * 1024;  // glibc's own default for both

}  // namespace

// Left to itself, glibc raises its mmap threshold to the size of each mapped block freed (up
// to 32 MiB) and its trim threshold to twice that. After the first screenshot has freed its
// 3 MiB pixel buffer, every later one is carved from the heap; the small blocks that stay
// (a texture's image, a text's glyphs) settle around the hole it leaves, and the next buffer
// needs new heap above them, which the raised trim threshold lets the heap keep. Setting the
// thresholds turns their adjustment off: large blocks are mapped and unmapped, and the heap
// gives back a free top larger than 128 KiB.
void fixHeapThresholds() {
  mallopt(M_MMAP_THRESHOLD, kThreshold);
  mallopt(M_TRIM_THRESHOLD, kThreshold);
}
