// fixturefile: see the header.
#include "fixturefile.h"

#include <gtest/gtest.h>

#include <cstdio>

// A failed open or short write records a fatal failure but leaves only this helper, not its
// caller.
void WriteFixture(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr) << name;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}
