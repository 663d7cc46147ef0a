// Tests of the copy's stored journal against Wine's registry: the journals of two products
// stand side by side, so that one product's run never fails or removes because of another's.
#include "setup/install/storedjournal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string Unique(const char* tag) {
  return std::string("NuVexJournalTest") + tag + std::to_string(GetCurrentProcessId());
}

TEST(StoredJournal, TwoProductsKeepTheirJournalsSideBySide) {
  const STRING first(Unique("A").c_str());
  const STRING second(Unique("B").c_str());
  STOREDJOURNAL a(first, "C:\\NuVex Journal Test A");
  STOREDJOURNAL b(second, "C:\\NuVex Journal Test B");
  a.PlanFolder("C:\\NuVex Journal Test A");
  b.PlanFolder("C:\\NuVex Journal Test B");
  ASSERT_TRUE(a.Begin());
  // The second product begins while the first one's journal holds the key of journals.
  EXPECT_TRUE(b.Begin());
  EXPECT_TRUE(STOREDJOURNAL::Unfinished(first));
  EXPECT_TRUE(STOREDJOURNAL::Unfinished(second));

  EXPECT_TRUE(a.Drop());
  EXPECT_FALSE(STOREDJOURNAL::Unfinished(first));
  EXPECT_TRUE(STOREDJOURNAL::Unfinished(second));
  EXPECT_TRUE(b.Drop());
  EXPECT_FALSE(STOREDJOURNAL::Unfinished(second));
  // Dropping a journal that is gone already is no failure either.
  EXPECT_TRUE(b.Drop());
}

}  // namespace
