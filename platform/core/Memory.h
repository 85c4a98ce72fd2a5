#pragma once
#include <cstddef>

namespace plat {

// Bytes of heap in use by the process now (the sanitizer's own count in an
// AddressSanitizer build, the allocator's otherwise): what soak runs watch
// to see that memory stays flat.
size_t LiveHeapBytes();

}  // namespace plat
