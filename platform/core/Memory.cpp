#include "platform/core/Memory.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define MD_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MD_HAVE_ASAN 1
#endif
#endif

#ifdef MD_HAVE_ASAN
// From the sanitizer runtime (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace plat {

size_t LiveHeapBytes() {
#if defined(MD_HAVE_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__EMSCRIPTEN__)
  const struct mallinfo m = mallinfo();  // the page's allocator has only the older call
  return size_t(m.uordblks) + size_t(m.hblkhd);
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

}  // namespace plat
