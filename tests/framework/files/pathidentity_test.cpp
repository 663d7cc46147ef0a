// pathidentity_test: final paths on real folders under Wine: every spelling of one folder
// resolves to one name, the "below" test keeps its separator boundary, and the protected places
// are found in every spelling (short names, "\\?\" forms, another user's profile), while
// folders below them are not.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/files/pathidentity.h"
#include "tests/support/filecase.h"
#include "tests/support/widepaths.h"

namespace {

using namespace PATHIDENTITY;

using WIDEPATHS::Known;
using WIDEPATHS::Parent;
using WIDEPATHS::ShortName;
using WIDEPATHS::W;

std::string U(const std::wstring& text) { return ToUtf8(text); }

class PathIdentity : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    Long = W(Dir) + L"\\Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(Long.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((Long + L"\\Sub").c_str(), nullptr));
  }
  std::wstring Long;
};

TEST_F(PathIdentity, EverySpellingOfAFolderResolvesToOneName) {
  const std::wstring canonical = Resolve(Long);
  ASSERT_FALSE(canonical.empty());
  EXPECT_EQ(canonical.substr(canonical.size() - 16), L"Long Folder Name") << "the case on disk";
  const std::wstring shortname = ShortName(Long);
  ASSERT_FALSE(shortname.empty());
  std::wstring upper = Long;
  CharUpperBuffW(&upper[0], (DWORD)upper.size());
  const std::wstring spellings[] = {
      shortname,
      L"\\\\?\\" + Long,
      L"\\\\.\\" + Long,
      Long + L"\\",
      Long + L". .",
      Long + L"\\Sub\\..",
      Long + L"/Sub/../.",
      upper,
  };
  for (const std::wstring& spelling : spellings) {
    EXPECT_TRUE(Same(Resolve(spelling), canonical)) << U(spelling) << " -> " << U(Resolve(spelling));
  }
  // A missing rest is appended to the resolved part that exists.
  EXPECT_TRUE(Same(Resolve(shortname + L"\\missing\\deeper"), canonical + L"\\missing\\deeper"));
  EXPECT_TRUE(Resolve(L"").empty());
  EXPECT_EQ(Resolve(L"C:\\"), L"C:");
}

TEST_F(PathIdentity, BelowKeepsTheSeparatorBoundary) {
  const struct {
    const wchar_t* Inner;
    const wchar_t* Outer;
    bool Below;
  } cases[] = {
      {L"C:\\t\\App\\x", L"C:\\t\\App", true},
      {L"C:\\t\\app\\X", L"C:\\T\\APP", true},
      {L"C:\\t\\AppData", L"C:\\t\\App", false},
      {L"C:\\t\\App2\\x", L"C:\\t\\App", false},
      {L"C:\\t\\App", L"C:\\t\\App", false},
      {L"C:\\t", L"C:\\t\\App", false},
      {L"C:\\x", L"C:", true},
      {L"\\\\server\\share\\x", L"\\\\server\\share", true},
      {L"\\\\server\\shared", L"\\\\server\\share", false},
      {L"C:\\x", L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsBelow(c.Inner, c.Outer), c.Below) << U(c.Inner) << " below " << U(c.Outer);
  EXPECT_TRUE(IsWithin(L"C:\\t\\App", L"c:\\T\\app"));
  EXPECT_FALSE(Same(L"", L""));
  const struct {
    const wchar_t* Path;
    bool Root;
  } roots[] = {
      {L"C:", true}, {L"\\\\server\\share", true}, {L"\\\\server", true},
      {L"\\\\?\\Volume{0123}", true}, {L"C:\\x", false}, {L"\\\\server\\share\\x", false},
  };
  for (const auto& c : roots) EXPECT_EQ(IsRoot(c.Path), c.Root) << U(c.Path);
}

TEST_F(PathIdentity, ProtectedPlacesAreFoundInEverySpelling) {
  const std::wstring documents = Known(FOLDERID_Documents);
  const std::wstring downloads = Known(FOLDERID_Downloads);
  const std::wstring profile = Known(FOLDERID_Profile);
  const std::wstring programfiles = Known(FOLDERID_ProgramFilesX86);
  wchar_t windows[MAX_PATH] = L"", temp[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  GetTempPathW(MAX_PATH, temp);
  ASSERT_FALSE(documents.empty() || downloads.empty() || profile.empty() || programfiles.empty());
  // Another user's profile, with a Documents folder of its own.
  const std::wstring other = Parent(profile) + L"\\nuvex-other-user";
  ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  CreateDirectoryW((other + L"\\Documents").c_str(), nullptr);
  const std::wstring othersdocs = other + documents.substr(profile.size());
  CreateDirectoryW(othersdocs.c_str(), nullptr);
  const std::vector<std::wstring> set = ProtectedFolders();
  const struct {
    std::wstring Folder;
    bool Protected;
  } cases[] = {
      {L"C:\\", true},
      {L"\\\\?\\C:\\", true},
      {L"\\\\server\\share", true},
      {windows, true},
      {std::wstring(windows) + L"\\system32", true},
      {std::wstring(windows) + L"\\Fonts\\..", true},
      {programfiles, true},
      {ShortName(programfiles), true},
      {programfiles + L"\\NuVex Demo\\..", true},
      {documents, true},
      {ShortName(documents), true},
      {L"\\\\?\\" + documents, true},
      {L"\\\\.\\" + documents, true},
      {documents + L". ", true},
      {downloads, true},
      {Known(FOLDERID_SavedGames), true},
      {Known(FOLDERID_Links), true},
      {Known(FOLDERID_Contacts), true},
      {Known(FOLDERID_Programs), true},
      {Known(FOLDERID_LocalAppDataLow), true},
      {Known(FOLDERID_CommonPrograms), true},
      {profile, true},
      {Parent(profile), true},
      {other, true},
      {othersdocs, true},
      {temp, true},
      {Parent(Known(FOLDERID_RoamingAppData)), true},  // AppData holds Roaming
      {programfiles + L"\\NuVex Demo", false},
      {documents + L"\\My Product", false},
      {othersdocs + L"\\My Product", false},
      {Known(FOLDERID_RoamingAppData) + L"\\NuVex\\Demo", false},
      {Long, false},
  };
  for (const auto& c : cases) {
    const std::wstring place = ProtectedPlace(c.Folder, set);
    EXPECT_EQ(!place.empty(), c.Protected) << U(c.Folder) << " -> " << U(place);
    // The check of one folder (which resolves only the missing places for a missing folder)
    // finds the same.
    EXPECT_EQ(ProtectedPlace(c.Folder), place) << U(c.Folder);
  }
  // Missing folders: the protected places that are missing too are still found in them.
  std::vector<std::wstring> missing = {Parent(profile) + L"\\nuvex-new-user",
                                       documents + L"\\nuvex-missing",
                                       programfiles + L"\\NuVex Missing"};
  for (const std::wstring& folder : set)
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) missing.push_back(folder);
  for (const std::wstring& folder : missing)
    EXPECT_EQ(ProtectedPlace(folder), ProtectedPlace(folder, set)) << U(folder);
  EXPECT_FALSE(ProtectedPlace(missing[0]).empty()) << "a new profile is protected";
  EXPECT_TRUE(ProtectedPlace(missing[1]).empty()) << U(missing[1]);
  RemoveDirectoryW(othersdocs.c_str());
  RemoveDirectoryW((other + L"\\Documents").c_str());
  RemoveDirectoryW(other.c_str());
  EXPECT_EQ(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix as found";
}

TEST_F(PathIdentity, TheCurrentFolderIsNoProtectedPlace) {
  // An uninstaller run in place works in the installed folder; HOMEDRIVE ("C:") names the
  // current folder of its drive, which must not make that folder a protected one.
  const std::wstring folder = L"C:\\nuvex-pathidentity-current-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t saved[MAX_PATH * 2] = L"";
  GetCurrentDirectoryW(MAX_PATH * 2, saved);
  wchar_t home[64] = L"";
  const bool hadhome = GetEnvironmentVariableW(L"HOMEDRIVE", home, 64) > 0;
  SetEnvironmentVariableW(L"HOMEDRIVE", L"C:");
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  const std::wstring place = ProtectedPlace(folder);
  SetCurrentDirectoryW(saved);
  SetEnvironmentVariableW(L"HOMEDRIVE", hadhome ? home : nullptr);
  EXPECT_TRUE(place.empty()) << U(place);
  EXPECT_TRUE(ProtectedPlace(L"C:\\").size() > 0) << "the drive's root stays protected";
  RemoveDirectoryW(folder.c_str());
}

TEST_F(PathIdentity, BestFitCharactersAreNamesNotSeparators) {
  // U+FF3C and U+FF0E read by an 8-bit call become "\" and ".": through the wide calls the
  // folder is one name below the test's folder.
  const std::wstring hostile = W(Dir) + L"\\x\xFF3C\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3Cvictim";
  ASSERT_TRUE(CreateDirectoryW(hostile.c_str(), nullptr));
  const std::wstring resolved = Resolve(hostile);
  EXPECT_TRUE(IsBelow(resolved, Resolve(W(Dir)))) << U(resolved);
  EXPECT_EQ(resolved.substr(resolved.rfind(L'\\') + 1), hostile.substr(hostile.rfind(L'\\') + 1));
  EXPECT_TRUE(ProtectedPlace(hostile).empty());
  EXPECT_EQ(Inspect(hostile).Kind, ENTRY_FOLDER);
}

TEST_F(PathIdentity, InspectTellsLinksFromWhatTheyName) {
  ASSERT_TRUE(Write(Dir + "\\outside\\keep.txt", "keep"));
  ASSERT_TRUE(Write(Dir + "\\inside\\file.txt", "f"));
  EXPECT_EQ(Inspect(W(Dir) + L"\\inside\\file.txt").Kind, ENTRY_FILE);
  EXPECT_EQ(Inspect(W(Dir) + L"\\INSIDE\\FILE.TXT").Kind, ENTRY_FILE);
  EXPECT_EQ(Inspect(W(Dir) + L"\\inside").Kind, ENTRY_FOLDER);
  EXPECT_EQ(Inspect(W(Dir) + L"\\inside\\none").Kind, ENTRY_MISSING);
  ASSERT_TRUE(MakeFolderLink(Dir + "\\inside\\dirlink", Dir + "\\outside"));
  ASSERT_TRUE(MakeFileLink(Dir + "\\inside\\filelink", Dir + "\\outside\\keep.txt"));
  const ENTRY dirlink = Inspect(W(Dir) + L"\\inside\\dirlink");
  const ENTRY filelink = Inspect(W(Dir) + L"\\inside\\filelink");
  // Wine opens what a Unix link names even when told not to follow it; Windows opens the link.
  EXPECT_EQ(dirlink.Kind, OnWine() ? ENTRY_FOLLOWED : ENTRY_LINK);
  EXPECT_EQ(filelink.Kind, OnWine() ? ENTRY_FOLLOWED : ENTRY_LINK);
}

}  // namespace
