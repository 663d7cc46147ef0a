// dynarray: the untyped core of DYNARRAY: slot array, growth, the array's lock and the reports
// of invalid positions. The typed template in dynarray.h copies and destroys the items.
#define NUVEX_SOURCE_NAME "dynarray"
#include "framework/containers/dynarray.h"

#include <cstring>
#include <new>

#include "approot/logit.h"
#include "framework/osys/semaphores.h"
#include "framework/osys/sysport.h"

namespace {

// An array that grows must never stop growing: a grow step below 1 (an array made with room
// for nothing) grows like a STRINGARRAY.
const int kFallbackGrowStep = 64;

}  // namespace

// ppItems must be null before ResetSlots runs, because that deletes the old slot array first.
DYNARRAYCORE::DYNARRAYCORE(int maxitems, int grow, const char* type)
    : ppItems(nullptr), ItemCount(0), MaxItems(0), GrowStep(0) {
  SetType(type);
  ResetSlots(maxitems, grow);
}

// Frees only the slot array: the items are typed, and DYNARRAY's destructor has already deleted
// them.
DYNARRAYCORE::~DYNARRAYCORE() {
  delete[] ppItems;
}

void DYNARRAYCORE::SetType(const char* type) {
  std::memset(Type, 0, sizeof(Type));
  if (type) std::strncpy(Type, type, sizeof(Type) - 1);
}

bool DYNARRAYCORE::Lock(long timeout) const {
  if (timeout < 0) {
    Guard.Enter();
    return true;
  }
  const double until = SYSPORT::Seconds() + timeout / 1000.0;
  for (;;) {
    // The lock is tried before the clock is checked, so a timeout of 0 still makes one attempt.
    if (Guard.TryEnter()) return true;
    if (SYSPORT::Seconds() >= until) return false;
    SYSPORT::SleepMs(1);
  }
}

void DYNARRAYCORE::Unlock() const { Guard.Leave(); }

// Drops the pointers without deleting their items, so a caller that owns items must destroy them
// first, as CopyFrom does.
void DYNARRAYCORE::ResetSlots(int maxitems, int grow) {
  CRITSECTLOCK hold(Guard);
  if (maxitems < 0) maxitems = 0;
  delete[] ppItems;
  ppItems = maxitems > 0 ? new (std::nothrow) void*[maxitems]() : nullptr;
  if (maxitems > 0 && !ASSERTCHECK(this->ppItems)) maxitems = 0;
  ItemCount = 0;
  MaxItems = maxitems;
  // After a failed allocation maxitems is 0 here, so grow -1 gives step 0 and InsertSlot uses
  // kFallbackGrowStep.
  GrowStep = grow == -1 ? maxitems : grow;
}

void* DYNARRAYCORE::GetSlot(int i) const {
  CRITSECTLOCK hold(Guard);
  if (i < 0 || i >= ItemCount || i >= MaxItems) {
    AssertCheckFormat("FALSE", NUVEX_SOURCE_NAME, __LINE__,
                      "i= %d, max= %d, count= %d, type= %s, this= %08x", i, MaxItems, ItemCount,
                      Type, (unsigned)(uintptr_t)this);
    return nullptr;
  }
  return ppItems[i];
}

int DYNARRAYCORE::InsertSlot(int pos, void* item) {
  CRITSECTLOCK hold(Guard);
  if (!ASSERTCHECKINFO(pos>=0 && pos<=this->ItemCount, "%d/%d", pos, ItemCount)) return -1;
  if (ItemCount >= MaxItems) {
    int step = GrowStep > 0 ? GrowStep : kFallbackGrowStep;
    // With step 64, room for 64 grows to 128, but room for 1000 grows by 500 to 1500.
    if (step < MaxItems / 2) step = MaxItems / 2;
    void** slots = new (std::nothrow) void*[MaxItems + step]();
    if (slots) {
      if (ItemCount > 0) std::memcpy(slots, ppItems, sizeof(void*) * ItemCount);
      delete[] ppItems;
      ppItems = slots;
      MaxItems += step;
    }
    // When the allocation failed, the old slots and items are unchanged and the caller keeps item.
    if (!ASSERTCHECK(this->ItemCount<this->MaxItems)) return -1;
  }
  std::memmove(ppItems + pos + 1, ppItems + pos, sizeof(void*) * (ItemCount - pos));
  ppItems[pos] = item;
  ItemCount++;
  return pos;
}

int DYNARRAYCORE::AppendSlot(void* item) {
  CRITSECTLOCK hold(Guard);
  // The lock taken above is entered again by InsertSlot; holding it here keeps ItemCount from
  // changing before the insertion.
  return InsertSlot(ItemCount, item);
}

// Ownership of the returned item passes to the caller; DeleteItem deletes it.
void* DYNARRAYCORE::RemoveSlot(int pos) {
  CRITSECTLOCK hold(Guard);
  if (!ASSERTCHECK(pos>=0 && pos<this->ItemCount)) return nullptr;
  void* item = ppItems[pos];
  LogitIf(1, "DYNARRAY::DeleteItem is called for pitem= 0x%08x\n", (unsigned)(uintptr_t)item);
  // With 5 items and pos 1, the 3 pointers behind it move down one slot.
  std::memmove(ppItems + pos, ppItems + pos + 1, sizeof(void*) * (ItemCount - pos - 1));
  ItemCount--;
  // The last slot still holds a copy of a moved pointer, or the removed item; clearing it leaves
  // no second reference.
  ppItems[ItemCount] = nullptr;
  return item;
}

// Only the pointers change places, so pointers to the items obtained earlier stay valid.
void DYNARRAYCORE::Swap(int pos1, int pos2) {
  CRITSECTLOCK hold(Guard);
  if (!ASSERTCHECK(pos1>=0 && pos1<this->ItemCount)) return;
  if (!ASSERTCHECK(pos2>=0 && pos2<this->ItemCount)) return;
  void* item = ppItems[pos1];
  ppItems[pos1] = ppItems[pos2];
  ppItems[pos2] = item;
}

void DYNARRAYCORE::CompareUnsupported() {
  ASSERTFAIL("FALSE");
}
