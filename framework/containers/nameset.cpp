// nameset: NAMESET, the open-addressing hash set of names and their numbers (see nameset.h): FNV-1a over the
// bytes, linear probing, at most half of the slots used (platform-neutral).
#include "framework/containers/nameset.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kFirstRoom = 64;

size_t HashOf(const char* name) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* s = (const unsigned char*)name; *s; s++) hash = (hash ^ *s) * 16777619u;
  return hash;
}

const char* Text(TEXTARG name) { return name.Text ? name.Text : ""; }

}  // namespace

NAMESET::NAMESET() {}

NAMESET::~NAMESET() {
  for (size_t i = 0; i < room_; i++) std::free(slots_[i]);
  std::free(slots_);
  std::free(numbers_);
}

size_t NAMESET::SlotOf(const char* name, size_t hash) const {
  size_t slot = hash & (room_ - 1);
  while (slots_[slot] && std::strcmp(slots_[slot], name) != 0) slot = (slot + 1) & (room_ - 1);
  return slot;
}

bool NAMESET::Grow() {
  const size_t room = room_ ? room_ * 2 : kFirstRoom;
  char** slots = static_cast<char**>(std::calloc(room, sizeof(char*)));
  uint64_t* numbers = static_cast<uint64_t*>(std::malloc(room * sizeof(uint64_t)));
  if (!slots || !numbers) {
    std::free(slots);
    std::free(numbers);
    return false;
  }
  char** old = slots_;
  uint64_t* oldnumbers = numbers_;
  const size_t oldroom = room_;
  slots_ = slots;
  numbers_ = numbers;
  room_ = room;
  for (size_t i = 0; i < oldroom; i++) {
    if (!old[i]) continue;
    const size_t slot = SlotOf(old[i], HashOf(old[i]));
    slots_[slot] = old[i];
    numbers_[slot] = oldnumbers[i];
  }
  std::free(old);
  std::free(oldnumbers);
  return true;
}

bool NAMESET::Add(TEXTARG name, uint64_t number) {
  const char* text = Text(name);
  if ((count_ + 1) * 2 > room_ && !Grow()) return false;
  const size_t slot = SlotOf(text, HashOf(text));
  if (slots_[slot]) return false;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (!copy) return false;
  std::memcpy(copy, text, size);
  slots_[slot] = copy;
  numbers_[slot] = number;
  count_++;
  return true;
}

bool NAMESET::Find(TEXTARG name, uint64_t* number) const {
  if (!count_) return false;
  const char* text = Text(name);
  const size_t slot = SlotOf(text, HashOf(text));
  if (!slots_[slot]) return false;
  if (number) *number = numbers_[slot];
  return true;
}
