// indexsort: a bottom-up merge sort over item numbers: runs of a few items sorted by insertion,
// then merged pairwise through a work buffer, or in place by rotations when there is no memory
// for the buffer. Every merge takes from the right run only what goes strictly before the left
// run's next item, so equal items keep their order.
#include "framework/containers/indexsort.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kRun = 16;

struct ORDER {
  INDEXLESS Less;
  const void* Context;
  bool operator()(uint32_t a, uint32_t b) const { return Less(Context, a, b); }
};

void InsertionSort(uint32_t* items, size_t count, const ORDER& less) {
  for (size_t i = 1; i < count; i++) {
    const uint32_t item = items[i];
    size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); j--) items[j] = items[j - 1];
    items[j] = item;
  }
}

// [lo, mid) and [mid, hi) into out.
void Merge(const uint32_t* lo, const uint32_t* mid, const uint32_t* hi, uint32_t* out,
           const ORDER& less) {
  const uint32_t* left = lo;
  const uint32_t* right = mid;
  while (left < mid && right < hi) *out++ = less(*right, *left) ? *right++ : *left++;
  while (left < mid) *out++ = *left++;
  while (right < hi) *out++ = *right++;
}

void Reverse(uint32_t* first, uint32_t* last) {
  while (first < last) {
    const uint32_t item = *first;
    *first++ = *--last;
    *last = item;
  }
}

// [lo, mid) and [mid, hi) merged where they stand: the longer run is cut in half, the other at
// the matching place, the two middle pieces swap places by rotation, and each side is merged
// on its own (depth about log2 of the length).
void MergeInPlace(uint32_t* lo, uint32_t* mid, uint32_t* hi, const ORDER& less) {
  if (lo == mid || mid == hi) return;
  if (hi - lo == 2) {
    if (less(*mid, *lo)) Reverse(lo, hi);
    return;
  }
  uint32_t* cutleft;
  uint32_t* cutright;
  if (mid - lo > hi - mid) {
    cutleft = lo + (mid - lo) / 2;  // right items before it: those strictly less
    cutright = mid;
    while (cutright < hi && less(*cutright, *cutleft)) cutright++;
  } else {
    cutright = mid + (hi - mid) / 2;  // left items after it: those strictly greater
    cutleft = lo;
    while (cutleft < mid && !less(*cutright, *cutleft)) cutleft++;
  }
  Reverse(cutleft, mid);
  Reverse(mid, cutright);
  Reverse(cutleft, cutright);
  uint32_t* const newmid = cutleft + (cutright - mid);
  MergeInPlace(lo, cutleft, newmid, less);
  MergeInPlace(newmid, cutright, hi, less);
}

// With work (count items) merges through it, without merges in place.
void Sort(uint32_t* items, size_t count, const ORDER& less, uint32_t* work) {
  for (size_t start = 0; start < count; start += kRun)
    InsertionSort(items + start, count - start < kRun ? count - start : kRun, less);
  uint32_t* from = items;
  uint32_t* to = work;
  for (size_t width = kRun; width < count; width = width > count / 2 ? count : width * 2) {
    for (size_t lo = 0; lo < count; lo += 2 * width) {
      const size_t mid = count - lo < width ? count : lo + width;
      const size_t hi = count - mid < width ? count : mid + width;
      if (work)
        Merge(from + lo, from + mid, from + hi, to + lo, less);
      else
        MergeInPlace(items + lo, items + mid, items + hi, less);
      if (hi == count) break;
    }
    if (work) {
      uint32_t* const swap = from;
      from = to;
      to = swap;
    }
  }
  if (work && from != items) std::memcpy(items, from, count * sizeof *items);
}

}  // namespace

void SortIndices(uint32_t* items, size_t count, INDEXLESS less, const void* context) {
  if (!items || count < 2) return;
  uint32_t* work = count > kRun && count <= SIZE_MAX / sizeof *items
                       ? static_cast<uint32_t*>(std::malloc(count * sizeof *items))
                       : nullptr;
  Sort(items, count, ORDER{less, context}, work);
  std::free(work);
}

void SortIndicesInPlace(uint32_t* items, size_t count, INDEXLESS less, const void* context) {
  if (!items || count < 2) return;
  Sort(items, count, ORDER{less, context}, nullptr);
}
