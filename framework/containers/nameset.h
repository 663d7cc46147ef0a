// nameset: NAMESET, a set of names (texts compared byte for byte), each with a number of the
// caller's (a size), with constant-time adding and looking up: the sets of path keys the copy
// and the removal build over every file of a product, the sizes of the files a copy wrote.
// The names are copied; the set is not thread-safe (one owner at a time).
#ifndef NUVEX_CONTAINERS_NAMESET_H
#define NUVEX_CONTAINERS_NAMESET_H

#include <cstddef>
#include <cstdint>

#include "framework/containers/stringarray.h"

class NAMESET {
 public:
  NAMESET();
  ~NAMESET();
  NAMESET(const NAMESET&) = delete;
  NAMESET& operator=(const NAMESET&) = delete;

  // Adds name (a null name is the empty name) with its number; true when it was not in the set
  // yet, false when it was (its number stays) or there was no memory for it (the set is then
  // unchanged).
  bool Add(TEXTARG name, uint64_t number = 0);
  bool Contains(TEXTARG name) const { return Find(name, nullptr); }
  // Whether name is in the set; number (may be null) gets its number.
  bool Find(TEXTARG name, uint64_t* number) const;
  size_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

 private:
  // The slot holding name, or the empty slot where it belongs.
  size_t SlotOf(const char* name, size_t hash) const;
  bool Grow();

  char** slots_ = nullptr;  // room_ slots, each null or a copy made with malloc
  uint64_t* numbers_ = nullptr;  // the number of each slot's name
  size_t room_ = 0;         // a power of two, or 0
  size_t count_ = 0;
};

#endif
