#include "platform/os/memory.h"

#include <malloc.h>

namespace os {

void ReturnLargeBlocksToSystem() {
  constexpr int kLarge = 1024 * 1024;
  // Setting either fixes both thresholds where they are set, so the allocator stops moving them.
  mallopt(M_MMAP_THRESHOLD, kLarge);
  mallopt(M_TRIM_THRESHOLD, kLarge);
}

}  // namespace os
