// removalscope_test: deletion below one resolved folder on real files under Wine: a victim
// folder beside the product folder keeps every byte whatever the names and links inside the
// product folder, the tree and the sweep refuse a protected root, and the sweep can be held to
// the folders a list names.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/files/pathidentity.h"
#include "framework/files/removalscope.h"
#include "tests/support/filecase.h"

namespace {

std::wstring W(const std::string& text) { return PATHIDENTITY::FromUtf8(text.c_str()); }

class RemovalScope : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    Product = Dir + "\\App";
    Victim = Dir + "\\AppData";  // a name the product folder's name is a prefix of
    ASSERT_TRUE(Write(Victim + "\\keep.txt", "keep"));
    ASSERT_TRUE(Write(Victim + "\\deep\\er\\keep2.txt", "keep2"));
    CreateDirectoryA((Victim + "\\empty").c_str(), nullptr);
    ASSERT_TRUE(Write(Product + "\\readme.txt", "r"));
    VictimBefore = Listing(Victim);
  }
  void ExpectVictimIntact() {
    EXPECT_EQ(Listing(Victim), VictimBefore);
    EXPECT_EQ(Read(Victim + "\\keep.txt"), "keep");
    EXPECT_EQ(Read(Victim + "\\deep\\er\\keep2.txt"), "keep2");
  }
  std::string Product, Victim;
  std::vector<std::string> VictimBefore;
};

TEST_F(RemovalScope, DeletesOnlyBelowItsRoot) {
  CreateDirectoryA((Product + "\\sub").c_str(), nullptr);
  REMOVALSCOPE scope(W(Product));
  const std::wstring p = W(Product);
  const struct {
    std::wstring Path;
    REMOVALSCOPE::RESULT Result;
  } cases[] = {
      {p + L"\\..\\AppData\\keep.txt", REMOVALSCOPE::OUTSIDE},
      {p + L"Data\\keep.txt", REMOVALSCOPE::OUTSIDE},
      {L"\\\\?\\" + W(Victim) + L"\\keep.txt", REMOVALSCOPE::OUTSIDE},
      {p + L"\\none.txt", REMOVALSCOPE::MISSING},
      {p, REMOVALSCOPE::OUTSIDE},  // the root is not below itself
      {p + L"\\sub", REMOVALSCOPE::MISSING},  // a folder, not a file
      {L"\\\\?\\" + p + L"\\README.TXT", REMOVALSCOPE::DONE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scope.Delete(c.Path), c.Result) << PATHIDENTITY::ToUtf8(c.Path);
  EXPECT_FALSE(IsFile(Product + "\\readme.txt"));
  ExpectVictimIntact();
  // Read-only files go; a file in use stays and says so.
  ASSERT_TRUE(Write(Product + "\\ro.txt", "ro"));
  ASSERT_TRUE(SetFileAttributesA((Product + "\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(scope.Delete(W(Product) + L"\\ro.txt"), REMOVALSCOPE::DONE);
  ASSERT_TRUE(Write(Product + "\\locked.txt", "l"));
  HANDLE locked = CreateFileA((Product + "\\locked.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(scope.Delete(W(Product) + L"\\locked.txt"), REMOVALSCOPE::FAILED);
  CloseHandle(locked);
  EXPECT_TRUE(IsFile(Product + "\\locked.txt"));
}

TEST_F(RemovalScope, LinksAreNeverFollowed) {
  ASSERT_TRUE(Write(Product + "\\mine.txt", "the user's own file inside"));
  ASSERT_TRUE(MakeFileLink(Product + "\\out.txt", Victim + "\\keep.txt"));
  ASSERT_TRUE(MakeFileLink(Product + "\\in.txt", Product + "\\mine.txt"));
  ASSERT_TRUE(MakeFolderLink(Product + "\\data", Victim));
  ASSERT_TRUE(MakeFolderLink(Product + "\\emptylink", Victim + "\\empty"));
  REMOVALSCOPE scope(W(Product));
  const REMOVALSCOPE::RESULT link = OnWine() ? REMOVALSCOPE::FOLLOWED : REMOVALSCOPE::DONE;
  EXPECT_EQ(scope.Delete(W(Product) + L"\\out.txt"), link);
  EXPECT_EQ(scope.Delete(W(Product) + L"\\in.txt"), link);
  EXPECT_EQ(scope.Delete(W(Product) + L"\\data\\keep.txt"), REMOVALSCOPE::OUTSIDE);
  EXPECT_NE(scope.RemoveFolder(W(Product) + L"\\emptylink"), REMOVALSCOPE::DONE);
  EXPECT_EQ(Read(Product + "\\mine.txt"), "the user's own file inside");
  EXPECT_TRUE(IsDir(Victim + "\\empty")) << "an empty folder a link names stays";
  EXPECT_TRUE(scope.DeleteTree() == !OnWine()) << "Wine keeps the links, so the folder stays";
  EXPECT_FALSE(IsFile(Product + "\\readme.txt"));
  EXPECT_FALSE(IsFile(Product + "\\mine.txt")) << "the tree goes with what is its own";
  ExpectVictimIntact();
  // A root that is itself a link deletes nothing.
  REMOVALSCOPE linked(W(Product) + L"\\data");
  EXPECT_TRUE(linked.Root().empty());
  EXPECT_FALSE(linked.DeleteTree());
  EXPECT_EQ(linked.SweepEmpty(true), 0);
  ExpectVictimIntact();
}

TEST_F(RemovalScope, AFolderThatBecomesALinkDuringTheRunIsNotFollowed) {
  // One scope for the whole run: it has seen "sub" and "sub2" as folders of their own when each
  // is swapped for a link, to the victim outside and to a folder inside the root.
  ASSERT_TRUE(Write(Product + "\\sub\\a.txt", "a"));
  ASSERT_TRUE(Write(Product + "\\sub2\\a.txt", "a"));
  ASSERT_TRUE(Write(Product + "\\inner\\c.txt", "c"));
  ASSERT_TRUE(Write(Product + "\\inner\\keep.txt", "inner"));
  CreateDirectoryA((Product + "\\inner\\emptyone").c_str(), nullptr);
  CreateDirectoryA((Product + "\\sub2\\emptyone").c_str(), nullptr);
  REMOVALSCOPE scope(W(Product));
  const std::wstring p = W(Product);
  ASSERT_EQ(scope.Delete(p + L"\\sub\\a.txt"), REMOVALSCOPE::DONE);
  ASSERT_EQ(scope.Delete(p + L"\\sub2\\a.txt"), REMOVALSCOPE::DONE);
  std::wstring known;
  ASSERT_TRUE(scope.OwnFolder(p + L"\\sub2\\emptyone", known));
  ASSERT_TRUE(MoveFileW((p + L"\\sub").c_str(), (p + L"\\was-sub").c_str()));
  ASSERT_TRUE(MoveFileW((p + L"\\sub2").c_str(), (p + L"\\was-sub2").c_str()));
  ASSERT_TRUE(MakeFolderLink(Product + "\\sub", Victim));
  ASSERT_TRUE(MakeFolderLink(Product + "\\sub2", Product + "\\inner"));
  EXPECT_NE(scope.Delete(p + L"\\sub\\keep.txt"), REMOVALSCOPE::DONE);
  EXPECT_NE(scope.RemoveFolder(p + L"\\sub\\empty"), REMOVALSCOPE::DONE);
  ExpectVictimIntact();
  EXPECT_EQ(scope.Delete(p + L"\\sub2\\c.txt"), REMOVALSCOPE::FOLLOWED);
  EXPECT_NE(scope.RemoveFolder(p + L"\\sub2\\emptyone"), REMOVALSCOPE::DONE);
  EXPECT_TRUE(scope.ThroughLink(p + L"\\sub2\\keep.txt"));
  EXPECT_FALSE(scope.OwnFolder(p + L"\\sub2\\emptyone", known));
  EXPECT_EQ(Read(Product + "\\inner\\c.txt"), "c");
  EXPECT_TRUE(IsDir(Product + "\\inner\\emptyone"));
  // The inside folder itself still goes by its own name.
  EXPECT_EQ(scope.Delete(p + L"\\inner\\c.txt"), REMOVALSCOPE::DONE);
}

TEST_F(RemovalScope, HostileNamesStayInside) {
  // Names that an 8-bit call reads as separators, dots and colons.
  const wchar_t* const names[] = {
      L"x\xFF3C\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3C" L"AppData",
      L"\xFF0E\xFF0E",
      L"a\x2215\x2215" L"b",
      L"c\x2044" L"d\xFE68",
      L"C\xFF1A\xFF3C" L"AppData",
      L"\x4E2D\x6587 \x0395\x03BB",
  };
  for (const wchar_t* name : names) {
    const std::wstring folder = W(Product) + L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << PATHIDENTITY::ToUtf8(name);
    HANDLE f = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    CreateDirectoryW((folder + L"\\keep.txt").c_str(), nullptr);
  }
  REMOVALSCOPE scope(W(Product));
  EXPECT_TRUE(scope.DeleteTree());
  EXPECT_FALSE(IsDir(Product));
  ExpectVictimIntact();
}

TEST_F(RemovalScope, ProtectedRootsAndListedFolders) {
  PWSTR documents = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents), S_OK);
  const std::wstring docs = documents;
  CoTaskMemFree(documents);
  const std::wstring parent = docs.substr(0, docs.rfind(L'\\'));
  for (const std::wstring& root : {docs, parent, std::wstring(L"C:\\")}) {
    REMOVALSCOPE scope(root);
    EXPECT_FALSE(scope.Refusal().empty()) << PATHIDENTITY::ToUtf8(root);
    EXPECT_FALSE(scope.DeleteTree());
    EXPECT_EQ(scope.SweepEmpty(true), 0);
  }
  EXPECT_NE(GetFileAttributesW(docs.c_str()), INVALID_FILE_ATTRIBUTES);
  // Only the listed folders go: one that was there before stays, empty as it is.
  for (const char* folder : {"\\made", "\\made\\deeper", "\\theirs", "\\kept\\x"})
    ASSERT_TRUE(CreateDirectoryA((Product + folder).c_str(), nullptr) ||
                (CreateDirectoryA((Product + "\\kept").c_str(), nullptr) &&
                 CreateDirectoryA((Product + folder).c_str(), nullptr)));
  REMOVALSCOPE scope(W(Product));
  EXPECT_TRUE(scope.Refusal().empty());
  const std::vector<std::wstring> made = {PATHIDENTITY::Resolve(W(Product) + L"\\made"),
                                          PATHIDENTITY::Resolve(W(Product) + L"\\MADE\\deeper")};
  EXPECT_EQ(scope.SweepEmpty(true, &made), 2);
  EXPECT_FALSE(IsDir(Product + "\\made"));
  EXPECT_TRUE(IsDir(Product + "\\theirs"));
  EXPECT_TRUE(IsDir(Product + "\\kept\\x"));
  EXPECT_EQ(scope.SweepEmpty(false), 3);
  EXPECT_TRUE(IsDir(Product)) << "the root holds readme.txt";
  ExpectVictimIntact();
}

}  // namespace
