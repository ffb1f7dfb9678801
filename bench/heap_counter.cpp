/*
 * Replaces the C allocation entry points with wrappers that call glibc's internal allocator and
 * keep two process-wide atomic counters: the bytes live now and the highest value live has
 * reached. Each allocation adds the block's usable size, which can exceed the size asked for, and
 * each free subtracts the same measure, so the two always agree. The aligned and page variants all
 * go through memalign, so each of them is counted once.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own allocator under its internal names: the functions below wrap it.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void added(void* p) {
  if (!p) return;
  // fetch_add returns the value from before the add, so the size is added again to get the total
  // with this block included.
  const auto now = liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  // Raises the peak only when `now` is higher; a failed exchange reloads `top`, so a larger peak
  // from another thread ends the loop, and a spurious failure retries.
  for (auto top = peakBytes.load(); now > top && !peakBytes.compare_exchange_weak(top, now);) {
  }
}

void removed(void* p) {
  if (p) liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

}  // namespace

namespace quill::bench::heap {

std::int64_t live() { return liveBytes.load(); }
std::int64_t peak() { return peakBytes.load(); }
void resetPeak() { peakBytes.store(liveBytes.load()); }

}  // namespace quill::bench::heap

extern "C" {

void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  added(p);
  return p;
}

void free(void* p) {
  removed(p);
  __libc_free(p);
}

void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  added(p);
  return p;
}

void* realloc(void* old, size_t n) {
  // The old block is uncounted before the call because realloc may free or move it; afterwards the
  // result is counted, and with n zero and a null result nothing is counted.
  removed(old);
  void* p = __libc_realloc(old, n);
  // A failed realloc leaves the old block as it was.
  added(p ? p : (n ? old : nullptr));
  return p;
}

void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  added(p);
  return p;
}

void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  // Failure is reported through the return value, and *out is left untouched.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t n) { return memalign(4096, n); }

// Rounds n up to a multiple of 4096: 5000 becomes 8192.
void* pvalloc(size_t n) { return memalign(4096, (n + 4095) & ~size_t{4095}); }

}  // extern "C"
