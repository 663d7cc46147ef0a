// filecase: what the FILENAME tests share. Every test gets its own absolute folder in the
// scratch directory, made fresh, and an empty record of assertion reports; files are written,
// read and listed with the C runtime and Win32 directly (never through the code under test);
// and on Wine a symbolic link is made on the Unix side, where Wine itself cannot make one.
#ifndef NUVEX_TESTS_SUPPORT_FILECASE_H
#define NUVEX_TESTS_SUPPORT_FILECASE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/assertlog.h"

class FileCase : public AssertLogTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // This test's folder, absolute, with backslashes and no trailing one.
  std::string Dir;
  std::string Path(const std::string& relative) const { return Dir + "\\" + relative; }

  // Writes exactly these bytes (making the folders on the way); true on success.
  static bool Write(const std::string& path, const std::string& bytes);
  // The whole file, or "<missing>" when it cannot be read.
  static std::string Read(const std::string& path);
  static bool IsFile(const std::string& path);
  static bool IsDir(const std::string& path);
  // Every file and folder below dir as relative paths ("sub\x.txt", folders with a trailing
  // "\"), sorted; reparse points are listed with a trailing "@" and not entered.
  static std::vector<std::string> Listing(const std::string& dir);

  // True when running under Wine.
  static bool OnWine();
  // Makes link a symbolic link to the folder target: on Wine with ln on the Unix side, on
  // Windows with CreateSymbolicLinkA. True when the link shows as a reparse point.
  static bool MakeFolderLink(const std::string& link, const std::string& target);
  // The same for a link to a file. Wine shows such a link as the file it names, so success is
  // that a name link is listed.
  static bool MakeFileLink(const std::string& link, const std::string& target);

 private:
  static void RemoveAll(const std::string& dir);
};

#endif
