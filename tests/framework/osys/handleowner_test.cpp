// Tests of HANDLEOWNER with real system handles: closed exactly once, with the owner or on
// Reset and Out; handed over by Release; the empty value of each kind.
#include "framework/osys/handleowner.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

static_assert(!std::is_copy_constructible<KERNELHANDLE>::value, "owners are not copied");
static_assert(!std::is_copy_assignable<GDIOBJECT<HFONT>>::value, "owners are not copied");

TEST(HandleOwner, ClosesWithTheOwnerResetAndOut) {
  HANDLE first = NewEvent(), second = NewEvent();
  ASSERT_TRUE(first && second);
  {
    KERNELHANDLE owner(first);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.Get(), first);
    owner.Reset(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(IsOpen(second));
  }
  EXPECT_FALSE(IsOpen(second));

  KERNELHANDLE empty;
  EXPECT_FALSE(empty);
  empty.Reset();  // closing nothing is harmless

  // Out closes what was held before the creating call fills it.
  HANDLE third = NewEvent(), fourth = NewEvent();
  ASSERT_TRUE(third && fourth);
  KERNELHANDLE filled(third);
  *filled.Out() = fourth;
  EXPECT_FALSE(IsOpen(third));
  EXPECT_EQ(filled.Get(), fourth);

  REGKEYHANDLE key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, key.Out()), ERROR_SUCCESS);
  EXPECT_TRUE(key);
}

TEST(HandleOwner, ReleaseHandsTheHandleOver) {
  HANDLE event = NewEvent();
  ASSERT_TRUE(event);
  {
    KERNELHANDLE owner(event);
    EXPECT_EQ(owner.Release(), event);
    EXPECT_FALSE(owner);
  }
  EXPECT_TRUE(IsOpen(event));
  CloseHandle(event);
}

TEST(HandleOwner, FindHandlesAreEmptyAsInvalidHandleValue) {
  FINDHANDLE none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Get(), INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAA data;
  FINDHANDLE find(FindFirstFileA("C:\\windows\\*", &data));
  EXPECT_TRUE(find);
  FINDHANDLE missing(FindFirstFileA("C:\\no such folder\\*", &data));
  EXPECT_FALSE(missing);

  GDIOBJECT<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
  ASSERT_TRUE(brush);
  HBRUSH made = brush.Get();
  brush.Reset();
  EXPECT_EQ(GetObjectType(made), 0u);  // deleted
}

}  // namespace
