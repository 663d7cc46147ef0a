// indexsort: the program's stable sort: an array of item numbers put in the order of the
// caller's comparison, equal items keeping their given order. Each std::stable_sort with its
// own comparison compiles to about 3 KB of merge code; the sorts of the ZIP reader and of the
// setting files share this one instead (platform-neutral).
#ifndef NUVEX_CONTAINERS_INDEXSORT_H
#define NUVEX_CONTAINERS_INDEXSORT_H

#include <cstddef>
#include <cstdint>

// Whether item a goes before item b (a strict weak order).
typedef bool (*INDEXLESS)(const void* context, uint32_t a, uint32_t b);

// Sorts items[0, count) by less. Without memory for its work buffer it sorts in place.
void SortIndices(uint32_t* items, size_t count, INDEXLESS less, const void* context);
// The same order without a work buffer: merges in place by rotations (more comparisons and
// moves).
void SortIndicesInPlace(uint32_t* items, size_t count, INDEXLESS less, const void* context);

// The same with a comparison object (a lambda): bool less(uint32_t a, uint32_t b).
template <typename LESS>
void SortIndices(uint32_t* items, size_t count, const LESS& less) {
  SortIndices(
      items, count,
      [](const void* context, uint32_t a, uint32_t b) {
        return (*static_cast<const LESS*>(context))(a, b);
      },
      &less);
}

#endif
