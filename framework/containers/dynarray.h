// dynarray: DYNARRAY, the framework's growable array of owned items, each array guarded by its
// own lock (a critical section that the holding thread may take again: taken and left without
// a call into the system when no other thread holds it, which every look-up and every Add
// does).
//
// The untyped part (slots, growth, the lock, the reports) is DYNARRAYCORE in dynarray.cpp; the
// template on top only copies and destroys items of its type. Items are always copies: Add and
// Insert store a new T made by copy construction, the array deletes it again.
//
// Every change and every indexed read takes the lock; NumItems reads the count without it.
// A caller that iterates (count, then items) takes Lock/Unlock around the loop.
#ifndef NUVEX_CONTAINERS_DYNARRAY_H
#define NUVEX_CONTAINERS_DYNARRAY_H

#include <cstdint>
#include <new>

#include "framework/osys/semaphores.h"

class DYNARRAYCORE {
 public:
  int NumItems() const { return ItemCount; }
  // Obtains / releases the array's lock for a sequence of operations; timeout in ms, -1 waits
  // forever. Lock is true when the lock was obtained.
  bool Lock(long timeout = -1) const;
  void Unlock() const;
  // The array's lock itself, for a CRITSECTLOCK around a sequence of operations.
  CRITSECT& LockObject() const { return Guard; }
  // Exchanges two items; both positions must be valid, otherwise a report and nothing happens.
  void Swap(int pos1, int pos2);
  // "STRINGARRAY", "HASH-KEYS", "HASH-VALUES" or empty: shown in index reports.
  const char* TypeName() const { return Type; }

  DYNARRAYCORE(const DYNARRAYCORE&) = delete;
  DYNARRAYCORE& operator=(const DYNARRAYCORE&) = delete;

 protected:
  // maxitems null slots; grow -1 grows by maxitems. A full array grows by its step or by half
  // its room, whichever is more, so that a long array is not copied again every few items.
  DYNARRAYCORE(int maxitems, int grow, const char* type);
  ~DYNARRAYCORE();

  // The item at i, or a report and null outside 0 <= i < ItemCount.
  void* GetSlot(int i) const;
  // Stores item before pos (0 <= pos <= ItemCount), growing the slots when full; the index,
  // or -1 after a report (the caller still owns item then).
  int InsertSlot(int pos, void* item);
  // InsertSlot at the end, the end read under the lock.
  int AppendSlot(void* item);
  // Takes the item at pos out and closes the gap; null after a report.
  void* RemoveSlot(int pos);
  // Drops all slots and makes maxitems new null ones with the given grow step; under the lock.
  void ResetSlots(int maxitems, int grow);
  // The report of a Compare that the item type does not define.
  static void CompareUnsupported();

  void SetType(const char* type);

  char Type[32];
  mutable CRITSECT Guard;
  void** ppItems;
  int32_t ItemCount;
  int32_t MaxItems;
  int32_t GrowStep;
};

template <class T>
class DYNARRAY : public DYNARRAYCORE {
 public:
  explicit DYNARRAY(int maxitems, int grow = -1) : DYNARRAYCORE(maxitems, grow, "") {}
  // All items copied; room, grow step and count as in the source; the type name stays the
  // target's own.
  DYNARRAY(const DYNARRAY& source) : DYNARRAYCORE(0, 0, "") { CopyFrom(source); }
  DYNARRAY& operator=(const DYNARRAY& source) {
    if (this != &source) CopyFrom(source);
    return *this;
  }
  virtual ~DYNARRAY() { DestroyItems(); }

  // Orders two items; flags are the item type's. The base only reports ("FALSE") and gives 0.
  virtual int Compare(const T* a, const T* b, int flags) const {
    CompareUnsupported();
    return 0;
  }

  // The item at i; outside 0 <= i < NumItems() a report and null.
  T* Get(int i) const { return static_cast<T*>(GetSlot(i)); }
  T* operator[](int i) const { return Get(i); }

  // Stores a copy at the end; its index.
  int Add(const T& item) {
    T* copy = new (std::nothrow) T(item);
    return Keep(copy, copy ? AppendSlot(copy) : -1);
  }
  // Stores a copy before pos (0 <= pos <= NumItems()); its index, or -1 after a report.
  int Insert(int pos, const T& item) {
    T* copy = new (std::nothrow) T(item);
    return Keep(copy, copy ? InsertSlot(pos, copy) : -1);
  }
  // Destroys the item at pos and closes the gap; a report for an invalid pos.
  void DeleteItem(int pos) { delete static_cast<T*>(RemoveSlot(pos)); }
  // DeleteItem from the last item down to the first.
  void Clear() {
    CRITSECTLOCK hold(Guard);
    for (int i = ItemCount - 1; i >= 0; i--) DeleteItem(i);
  }

 protected:
  DYNARRAY(int maxitems, int grow, const char* type) : DYNARRAYCORE(maxitems, grow, type) {}

 private:
  // A copy that found no slot is dropped again.
  static int Keep(T* copy, int index) {
    if (index < 0) delete copy;
    return index;
  }
  void DestroyItems() {
    for (int i = 0; i < ItemCount; i++) {
      delete static_cast<T*>(ppItems[i]);
      ppItems[i] = nullptr;
    }
    ItemCount = 0;
  }
  void CopyFrom(const DYNARRAY& source) {
    CRITSECTLOCK hold(Guard);
    CRITSECTLOCK holdsource(source.Guard);
    DestroyItems();
    ResetSlots(source.MaxItems, source.GrowStep);
    int count = 0;
    for (int i = 0; i < source.ItemCount && count < MaxItems; i++) {
      T* copy = new (std::nothrow) T(*static_cast<const T*>(source.ppItems[i]));
      if (copy) ppItems[count++] = copy;
    }
    ItemCount = count;
  }
};

#endif
