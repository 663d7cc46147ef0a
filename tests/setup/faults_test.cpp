// The fault table: the real setup.exe installs a small product against one fault per row and
// each row checks what the user is told (the install record of an unattended run, or the box
// of the wizard), the exit code, the files on disk byte for byte before and after, and the
// uninstall entry. Faults: a nearly full drive, a read-only drive, a read-only folder, a
// read-only file, a file held open by another program (tests/setup/holdfile) and a run killed
// in the middle of a large member.
//
// The program runs in a copy of the test prefix with small drives of its own
// (tests/setup/smalldrives.sh): N: nearly full, O: read-only, P: with a read-only folder
// P:\Product\docs. Without them (no root, no mkfs.ext4) the rows on those drives skip and say
// why; the other rows use the test's own folder on C:.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/install/uninstallentry.h"
#include "tests/setup/fileholder.h"
#include "tests/setup/setuprun.h"
#include "tests/setup/wizardtest.h"
#include "tests/support/regtest.h"
#include "tests/support/testfiles.h"
#include "tests/support/testwin.h"
#include "tests/support/testzipwriter.h"

namespace {

using TESTWIN::LogLines;
using WIZARDTEST::Contains;
using WIZARDTEST::LanguageString;
using WIZARDTEST::Replaced;
using WIZARDTEST::WaitFor;

constexpr int kTimeout = 20000;
const char* const kAppName = "Fault Test";

std::string Incompressible(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = (char)x;
  }
  return s;
}

TESTZIPMEMBER Member(const std::string& name, const std::string& data) {
  TESTZIPMEMBER m;
  m.name = name;
  m.data = data;
  m.deflate = data.size() > 64;
  return m;
}

// What the second version of the product holds beside app.exe and readme.txt.
enum PRODUCT {
  PRODUCT_PLAIN,   // nothing more
  PRODUCT_LOOSE,   // the loose file setup.exe (CopyToDest), which the archives' sizes leave out
  PRODUCT_BIG,     // big.bin, 1 MB
  PRODUCT_BLOCKS,  // 48 one-byte files, then big.bin of 32 clusters: their sizes fit into 64
                   // free clusters, the clusters they take do not
  PRODUCT_DOCS,    // docs\manual.txt
  PRODUCT_HUGE,    // app.bin (the first member), 192 MB of zeros: takes a while to write
  PRODUCT_DAMAGED,  // zz.bin (the last member), whose check sum is wrong
  PRODUCT_HUGELAST,  // docs\manual.txt, then app.bin (the last member), 192 MB of zeros
  PRODUCT_EXTRA,    // the loose file extra.txt (CopyToDest) beside the installer
};

// How much of the drive is left free before the run.
enum LEAVE {
  LEAVE_ASIS,       // what the drive has
  LEAVE_64CLUSTERS,
  LEAVE_HALFSETUP,  // half the size of setup.exe
};

struct FAULTROW {
  const char* Id;
  const char* Drive;     // "N:", "O:", "P:" (small drives), "" the test's folder
  bool Earlier;          // version 1 is installed first (with setup.exe when that is Held)
  PRODUCT Product;       // version 2
  LEAVE Leave;
  bool ReadOnlyFile;     // the earlier app.exe is made read-only
  const char* Held;      // a file of the earlier installation held open by the helper
  bool Wizard;           // the wizard, answering Yes to the retry once the helper lets go;
                         // otherwise /VERYSILENT
  bool Kill;             // the run is killed once its temporary file grows past 1 MB
  int Exit;              // the exit code (the killed run: TerminateProcess's 1)
  int Message;           // the string the message begins with; 0: no message
  const char* File;      // the file or drive the message names
  const char* Outcome;   // "kept": everything as before; "v2": version 2 installed;
                         // "restart": version 2, app.exe waiting for the next start
};

const FAULTROW kRows[] = {
    {"FullDriveNewInstallation", "N:", false, PRODUCT_BIG, LEAVE_ASIS, false, nullptr, false,
     false, SETUPEXIT::CopyFailed, IDS_DEST_SPACE, "N:\\", "kept"},
    {"FullDriveInTheMiddleOfAMember", "N:", false, PRODUCT_BLOCKS, LEAVE_64CLUSTERS, false,
     nullptr, false, false, SETUPEXIT::CopyFailed, IDS_FAIL_SPACE, "big.bin", "kept"},
    {"FullDriveLooseSetupExe", "N:", false, PRODUCT_LOOSE, LEAVE_HALFSETUP, false, nullptr,
     false, false, SETUPEXIT::CopyFailed, IDS_FAIL_SPACE, "setup.exe", "kept"},
    {"FullDriveUpdate", "N:", true, PRODUCT_LOOSE, LEAVE_HALFSETUP, false, nullptr, false, false,
     SETUPEXIT::CopyFailed, IDS_FAIL_SPACE, "setup.exe", "kept"},
    {"ReadOnlyDrive", "O:", false, PRODUCT_PLAIN, LEAVE_ASIS, false, nullptr, false, false,
     SETUPEXIT::CopyFailed, IDS_FAIL_DENIED, "O:\\Product", "kept"},
    {"ReadOnlyFolderUpdate", "P:", true, PRODUCT_DOCS, LEAVE_ASIS, true, nullptr, false, false,
     SETUPEXIT::CopyFailed, IDS_FAIL_DENIED, "manual.txt", "kept"},
    {"ReadOnlyFileReplaced", "", true, PRODUCT_PLAIN, LEAVE_ASIS, true, nullptr, false, false,
     SETUPEXIT::Installed, 0, nullptr, "v2"},
    {"HeldMemberUnattended", "", true, PRODUCT_PLAIN, LEAVE_ASIS, false, "app.exe", false, false,
     SETUPEXIT::RestartNeeded, 0, "app.exe is in use: replaced at the next start", "restart"},
    {"HeldMemberThenDamagedUnattended", "", true, PRODUCT_DAMAGED, LEAVE_ASIS, false, "app.exe",
     false, false, SETUPEXIT::CopyFailed, IDS_FAIL_DAMAGED, "zz.bin", "kept"},
    {"HeldLooseFileUnattended", "", true, PRODUCT_LOOSE, LEAVE_ASIS, false, "setup.exe", false,
     false, SETUPEXIT::CopyFailed, IDS_COPY_RETRY, "setup.exe", "kept"},
    {"HeldMemberWizardRetry", "", true, PRODUCT_PLAIN, LEAVE_ASIS, false, "app.exe", true, false,
     SETUPEXIT::Installed, IDS_COPY_RETRY, "app.exe", "v2"},
    {"KilledInTheMiddleOfAMember", "", true, PRODUCT_HUGE, LEAVE_ASIS, false, nullptr, false,
     true, 1, 0, nullptr, "kept"},
};

// A row is named by its id in the test's output.
void PrintTo(const FAULTROW& row, std::ostream* out) { *out << row.Id; }

// The path of a file of the small drives' folder (NUVEX_SMALLDRIVES).
std::string SmallDrivesFile(const char* name) {
  return Replaced(TESTWIN::WindowsPath(std::string(NUVEX_SMALLDRIVES) + "/" + name), "/", "\\");
}

// Every file and folder below folder, relative to it, with its bytes and its read-only
// attribute; sorted by name. Files over 4 MB (the drive's filler) by their size only.
using TREE = std::map<std::string, std::string>;
TREE Tree(const std::string& folder) {
  TREE tree;
  for (const TESTFILES::WALKENTRY& found : TESTFILES::Walk(TESTFILES::Utf8OfAnsi(folder), true)) {
    const std::string name = TESTFILES::AnsiOf(found.Relative);
    if (name == "lost+found" || name.rfind("lost+found\\", 0) == 0) continue;
    std::string& entry = tree[name];
    if (found.Folder) {
      entry = "<folder>";
      continue;
    }
    entry = found.Size > (4u << 20) ? "<" + std::to_string((unsigned long)found.Size) + " bytes>"
                                    : TESTWIN::ReadFileBytes(folder + "\\" + name);
    if (found.ReadOnly) entry += " <read-only>";
  }
  return tree;
}
std::string Names(const TREE& tree) {
  std::string names;
  for (const auto& entry : tree) names += entry.first + "\n";
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) c = (char)std::tolower((unsigned char)c);
  return text;
}

// The moves the system makes when it starts next (PendingFileRenameOperations), lower case.
std::string PendingMoves() {
  const auto values =
      REGTEST::Values(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager");
  const auto found = values.find("PendingFileRenameOperations");
  return found == values.end() ? "" : Lower(found->second.Data);
}

// The uninstall entry's values as text, name by name; empty when there is no entry.
std::map<std::string, std::string> Entry(const std::string& key) {
  std::map<std::string, std::string> values;
  for (const auto& value :
       REGTEST::Values(HKEY_LOCAL_MACHINE, std::string(UninstallEntry::KeyPath) + "\\" + key))
    values[value.first] = std::to_string(value.second.Type) + ":" + value.second.Data;
  return values;
}
std::string EntryText(const std::map<std::string, std::string>& values, const char* name) {
  const auto found = values.find(name);
  if (found == values.end()) return "<missing>";
  std::string text = found->second.substr(found->second.find(':') + 1);
  return text.substr(0, text.find('\0'));
}

// A real setup.exe in a folder of its own, installing the small product of the fault tests
// into Dest (on drive, or in the test's folder) under the entry Key.
class FAULTRUN : public SETUPRUN {
 protected:
  void Use(const std::string& name, const std::string& drive) {
    Prepare({"setupenglish.dll"}, "faults_" + name);
    Key = "NuVexFaults" + name;
    UninstallEntry::Delete(STRING(Key.c_str()));
    Top = !drive.empty() ? drive + "\\" : Dir + "\\target";
    Dest = !drive.empty() ? drive + "\\Product" : Top + "\\Product";
    Record = Dir + "\\record.log";
    if (drive.empty()) CreateDirectoryA(Top.c_str(), nullptr);
  }
  void TearDown() override {
    UninstallEntry::Delete(STRING(Key.c_str()));
    REGTEST::DropPendingDeletions(Dest);
    DeleteFileA(Fill.c_str());
    // Everything the test left on the drive goes; the read-only folder of P: stays, it is the
    // drive's own.
    ClearDest();
    if (Dest != "P:\\Product") RemoveDirectoryA(Dest.c_str());
  }
  void ClearDest() {
    for (const auto& entry : Tree(Dest)) SetFileAttributesA((Dest + "\\" + entry.first).c_str(),
                                                            FILE_ATTRIBUTE_NORMAL);
    const TREE tree = Tree(Dest);
    for (auto i = tree.rbegin(); i != tree.rend(); ++i) {
      const std::string path = Dest + "\\" + i->first;
      if (i->second == "<folder>") {
        if (i->first != "docs") RemoveDirectoryA(path.c_str());
      } else {
        DeleteFileA(path.c_str());
      }
    }
  }

  // The product of version (1 or 2): its archive and settings.
  void MakeProduct(int version, PRODUCT product) {
    const std::string v = std::to_string(version) + ".0";
    std::vector<TESTZIPMEMBER> members = {Member("app.exe", "app " + v + Incompressible(300)),
                                          Member("readme.txt", "read me " + v)};
    if (product == PRODUCT_BIG) members.push_back(Member("big.bin", Incompressible(1 << 20)));
    if (product == PRODUCT_BLOCKS) {
      for (int i = 0; i < 48; i++) members.push_back(Member("tiny\\t" + std::to_string(i), "t"));
      members.push_back(Member("big.bin", Incompressible(32 * Cluster())));
    }
    if (product == PRODUCT_DOCS) members.push_back(Member("docs\\manual.txt", "manual " + v));
    if (product == PRODUCT_DAMAGED) {
      members.push_back(Member("zz.bin", Incompressible(3000)));
      members.back().crcXor = 0x1234;
    }
    if (product == PRODUCT_HUGE) {
      // First, so that the run is killed before it replaced anything.
      TESTZIPMEMBER huge;
      huge.name = "app.bin";
      huge.data.assign(192u << 20, '\0');  // deflates to little, takes a while to write
      huge.deflate = true;
      members.insert(members.begin(), huge);
    }
    if (product == PRODUCT_HUGELAST) {
      members.push_back(Member("docs\\manual.txt", "manual " + v));
      TESTZIPMEMBER huge;
      huge.name = "app.bin";
      huge.data.assign(192u << 20, '\0');
      huge.deflate = true;
      members.push_back(huge);
    }
    if (WithAppBin && product != PRODUCT_HUGE && product != PRODUCT_HUGELAST)
      members.push_back(Member("app.bin", "app.bin " + v));
    Shipped.clear();
    for (const TESTZIPMEMBER& m : members) {
      const std::string name = Replaced(m.name, "/", "\\");
      if (m.data.size() < (4u << 20)) Shipped[name] = m.data;
      if (name.find('\\') != std::string::npos)
        Shipped[name.substr(0, name.rfind('\\'))] = "<folder>";
    }
    ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil", TestZipWrite(members)));
    std::string settings = std::string("AppName=") + kAppName + "\nAppVersion=" + v +
                           "\nIniKey=" + Key + "\nStartmenuName=" + kAppName +
                           "\nInstallPath=*" + Replaced(Dest, "\\", "\\\\") +
                           "\nNoFinalPopup=1\nNoCopyComplete=1\n";
    if (product == PRODUCT_LOOSE) {
      settings += "CopyToDest=setup.exe\n";
      Shipped["setup.exe"] = TESTWIN::ReadFileBytes(Exe);
    }
    if (product == PRODUCT_EXTRA) {
      settings += "CopyToDest=extra.txt\n";
      ASSERT_TRUE(TESTWIN::WriteFileBytes(Dir + "\\extra.txt", "extra " + v));
      Shipped["extra.txt"] = "extra " + v;
    }
    ASSERT_TRUE(TESTWIN::WriteFileBytes(Dir + "\\setup.cfg", settings));
  }

  // Starts setup.exe, unattended (into folder, Dest when empty, with the further arguments)
  // unless the wizard is asked for.
  void Start(bool wizard, const std::string& more = "", const std::string& folder = "") {
    DeleteFileA(Record.c_str());
    const std::string arguments =
        wizard ? "/LANG:ENGL"
               : "/LANG:ENGL /VERYSILENT /NOICONS \"/DIR=" + (folder.empty() ? Dest : folder) +
                     "\" \"/LOG=" + Record + "\" " + more;
    Child.reset(new TESTWIN::CHILDPROCESS());
    ASSERT_TRUE(Child->Start(CommandLine(arguments), Dir));
  }
  // Waits for the end of an unattended run, which may show no window at all. Its exit code;
  // -1 when it did not end or showed a window (the test then fails).
  int WaitUnattended() {
    const DWORD start = GetTickCount();
    int code;
    while ((code = Child->Wait(20)) == -1 && GetTickCount() - start < (DWORD)kTimeout) {
      HWND shown = TESTWIN::FindTopWindow(Child->Id(), [](HWND) { return true; });
      if (!shown) continue;
      ADD_FAILURE() << "an unattended run showed \"" << TESTWIN::WindowText(shown) << "\": "
                    << TESTWIN::MessageBoxText(shown) << "\n" << LogLines(Log);
      Child->Kill();
      return -1;
    }
    EXPECT_NE(code, -1) << "the unattended run did not end\n" << LogLines(Log);
    return code;
  }

  // The bytes per cluster of the destination's drive.
  int Cluster() {
    DWORD sectors = 0, bytes = 0, free = 0, total = 0;
    GetDiskFreeSpaceA(Top.c_str(), &sectors, &bytes, &free, &total);
    return (int)(sectors * bytes);
  }
  // Fills the destination's drive with one file so that leave bytes stay free.
  void LeaveFree(int64_t leave) {
    ULARGE_INTEGER available;
    ASSERT_TRUE(GetDiskFreeSpaceExA(Top.c_str(), &available, nullptr, nullptr));
    if ((int64_t)available.QuadPart <= leave) return;
    Fill = Top + "fill.bin";
    HANDLE file = CreateFileA(Fill.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string block(64 * 1024, 'f');
    for (int64_t rest = (int64_t)available.QuadPart - leave; rest > 0;) {
      DWORD written = 0;
      const DWORD n = (DWORD)std::min<int64_t>(rest, (int64_t)block.size());
      if (!WriteFile(file, block.data(), n, &written, nullptr) || !written) break;
      rest -= written;
    }
    CloseHandle(file);
  }

  // Walks the wizard to the copy page: welcome, licence accepted, destination.
  void WalkToTheCopy() {
    HWND frame = nullptr;
    const auto next = [&] { ASSERT_TRUE(TESTWIN::PressButton(frame, IDC_FRAME_NEXT)); };
    ASSERT_TRUE(WIZARDTEST::WaitForPage(Child->Id(), LanguageString(IDS_WELCOME_TITLE) +
                                                         kAppName + " 2.0",
                                        &frame, kTimeout, Log));
    next();
    HWND licence = WIZARDTEST::WaitForPage(Child->Id(), LanguageString(IDS_LICENCE_TITLE),
                                           &frame, kTimeout, Log);
    ASSERT_TRUE(licence);
    TESTWIN::PressButton(licence, IDC_PAGE_CHECK);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_NEXT)) != 0; }));
    next();
    ASSERT_TRUE(WIZARDTEST::WaitForPage(Child->Id(), LanguageString(IDS_DESTINATION_TITLE),
                                        &frame, kTimeout, Log));
    next();
  }
  // After the copy (which moves on by itself): no program group, then Finish.
  void FinishTheWizard() {
    HWND frame = nullptr;
    HWND page = WIZARDTEST::WaitForPage(Child->Id(), LanguageString(IDS_PROGRAMGROUP_TITLE),
                                        &frame, kTimeout, Log);
    ASSERT_TRUE(page);
    TESTWIN::PressButton(page, IDC_PAGE_RADIO3);
    ASSERT_TRUE(WaitFor([&] { return WIZARDTEST::CheckState(page, IDC_PAGE_RADIO3) == BST_CHECKED; }));
    ASSERT_TRUE(TESTWIN::PressButton(frame, IDC_FRAME_NEXT));
    ASSERT_TRUE(WIZARDTEST::WaitForPage(Child->Id(), LanguageString(IDS_FINISH_TITLE), &frame,
                                        kTimeout, Log));
    ASSERT_TRUE(TESTWIN::PressButton(frame, IDCANCEL));  // Finish
  }

  std::string Key, Top, Dest, Record, Fill;
  TREE Shipped;          // the last product's files as they must land
  bool WithAppBin = false;  // the product holds a small app.bin (unless it has the huge one)
  std::unique_ptr<TESTWIN::CHILDPROCESS> Child;
};

class FaultTable : public FAULTRUN, public ::testing::WithParamInterface<FAULTROW> {
 protected:
  void SetUp() override {
    Use(GetParam().Id, GetParam().Drive);
    WithAppBin = GetParam().Kill;
  }

  void CheckMessage(const std::string& text) {
    const FAULTROW& row = GetParam();
    if (row.Message) {
      const std::string lead = LanguageString(row.Message);
      EXPECT_TRUE(Contains(text, lead.substr(0, lead.find('$')))) << text;
      // The sentence before the system's or the archive's detail keeps its blank line in the
      // record as well: the words after the last placeholder before "$REASON", then "\n\n".
      const size_t reason = lead.find("$REASON");
      if (reason != std::string::npos) {
        size_t from = lead.rfind('$', reason - 1);
        from = from == std::string::npos ? 0 : lead.find_first_not_of("$ABCDEFGHIJKLMNOPQRSTUVWXYZ()", from);
        const std::string tail = lead.substr(from, reason - from);
        ASSERT_EQ(tail.substr(tail.size() - 2), "\n\n") << lead;
        EXPECT_TRUE(Contains(text, tail)) << tail << " in " << text;
      }
    }
    if (row.File) {
      EXPECT_TRUE(Contains(text, row.File)) << text;
    }
    EXPECT_FALSE(Contains(text, "<no error>")) << text;
  }

};

TEST_P(FaultTable, Row) {
  const FAULTROW& row = GetParam();
  if (*row.Drive && GetDriveTypeA((std::string(row.Drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
    GTEST_SKIP() << "no small drive " << row.Drive << " ("
                 << Replaced(TESTWIN::ReadFileBytes(SmallDrivesFile("skip.txt")), "\n", "") << ")";
  ClearDest();
  if (row.Earlier) {
    MakeProduct(1, row.Held && std::string(row.Held) == "setup.exe" ? PRODUCT_LOOSE : PRODUCT_PLAIN);
    Start(false);
    ASSERT_EQ(WaitUnattended(), SETUPEXIT::Installed) << LogLines(Record);
    if (row.ReadOnlyFile) {
      ASSERT_TRUE(SetFileAttributesA((Dest + "\\app.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    }
  }
  MakeProduct(2, row.Product);
  if (row.Leave == LEAVE_64CLUSTERS) LeaveFree(64 * Cluster());
  if (row.Leave == LEAVE_HALFSETUP) LeaveFree((int64_t)TESTWIN::ReadFileBytes(Exe).size() / 2);
  const TREE before = Tree(Top);
  const auto entry = Entry(Key);
  HOLDER holder;
  if (row.Held) {
    ASSERT_TRUE(holder.Hold(Dest + "\\" + row.Held));
  }

  Start(row.Wizard);
  int code = -1;
  std::string temp;
  if (row.Wizard) {
    WalkToTheCopy();
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    ASSERT_TRUE(box) << "no retry question\n" << LogLines(Log);
    CheckMessage(Replaced(TESTWIN::MessageBoxText(box), "\r", " "));
    // Once the other program has let the file go, Yes tries it again.
    EXPECT_EQ(holder.LetGo(), 0);
    ASSERT_TRUE(TESTWIN::PressButton(box, IDYES));
    FinishTheWizard();
    code = Child->Wait(kTimeout);
  } else if (row.Kill) {
    // Killed once its temporary file beside the earlier app.bin holds a part of the member.
    ASSERT_TRUE(WaitFor(
        [&] {
          WIN32_FIND_DATAA data;
          HANDLE find = FindFirstFileA((Dest + "\\~nvx*.tmp").c_str(), &data);
          if (find == INVALID_HANDLE_VALUE) return false;
          do {
            if (data.nFileSizeLow > (1u << 20) || data.nFileSizeHigh) temp = data.cFileName;
          } while (temp.empty() && FindNextFileA(find, &data));
          FindClose(find);
          return !temp.empty();
        },
        kTimeout))
        << "the run's temporary file never grew\n" << LogLines(Log);
    ASSERT_TRUE(Child->Kill());
    code = Child->Wait(0);
  } else {
    code = WaitUnattended();
    if (row.Message || row.File) CheckMessage(LogLines(Record));
  }
  EXPECT_EQ(code, row.Exit) << LogLines(Record) << LogLines(Log);
  if (row.Held && !row.Wizard) {
    EXPECT_EQ(holder.LetGo(), 0);
  }

  const TREE after = Tree(Top);
  const std::string outcome = row.Outcome;
  if (outcome == "kept") {
    // Byte for byte as before; a killed run has added its temporary file, nothing else.
    TREE expected = before;
    if (row.Kill) expected["Product\\" + temp] = after.count("Product\\" + temp)
                                                      ? after.at("Product\\" + temp)
                                                      : "<missing>";
    EXPECT_EQ(Names(after), Names(expected));
    for (const auto& file : expected)
      EXPECT_TRUE(after.count(file.first) && after.at(file.first) == file.second) << file.first;
    EXPECT_EQ(Entry(Key), entry) << "the uninstall entry changed";
    EXPECT_FALSE(Contains(PendingMoves(), Lower(Dest))) << "a move at the next start stays";
  } else {
    // Version 2 in place; a file in use waits beside its target for the next start.
    TREE expected = Shipped;
    if (outcome == "restart") {
      const std::string pending = "app.exe." + std::to_string(Child->Id()) + ".new";
      expected[pending] = expected["app.exe"];
      expected["app.exe"] = before.at("Product\\app.exe");
      EXPECT_TRUE(Contains(PendingMoves(), Lower(Dest + "\\" + pending)))
          << "the move at the next start is not scheduled";
    }
    EXPECT_EQ(Tree(Dest), expected);
    const auto now = Entry(Key);
    EXPECT_EQ(EntryText(now, "DisplayVersion"), "2.0");
    EXPECT_EQ(EntryText(now, "UninstallPath"), Dest);
  }

  if (row.Kill) {
    // The next run finds what the killed one left and removes it with its success.
    MakeProduct(3, PRODUCT_PLAIN);
    Start(false);
    EXPECT_EQ(WaitUnattended(), SETUPEXIT::Installed) << LogLines(Record);
    EXPECT_EQ(Tree(Dest), Shipped);
    EXPECT_EQ(EntryText(Entry(Key), "DisplayVersion"), "3.0");
  }
}

// Where a run is killed.
enum KILLPOINT {
  KILL_MEMBER,   // while the large last member is written (the earlier ones are done)
  KILL_BETWEEN,  // after the first member in archive order (the workers may be further on)
  KILL_LOOSE,    // after the loose file of CopyToDest is written
  KILL_ENTRY,    // after the uninstall entry is written
  KILL_COMMIT,   // after the copy is marked complete, before the kept originals go
};

struct KILLROW {
  const char* Id;
  bool Earlier;     // version 1 (the same product without docs\manual.txt and app.bin) is
                    // installed first
  PRODUCT Product;  // version 2
  KILLPOINT Point;
  bool Removal;     // the next run removes the product; otherwise it is an installation that
                    // ends before its copy (its folder refused)
};

const KILLROW kKillRows[] = {
    {"NewInstallationMemberThenInstaller", false, PRODUCT_HUGELAST, KILL_MEMBER, false},
    {"NewInstallationMemberThenRemoval", false, PRODUCT_HUGELAST, KILL_MEMBER, true},
    {"NewInstallationBetweenThenInstaller", false, PRODUCT_DOCS, KILL_BETWEEN, false},
    {"NewInstallationBetweenThenRemoval", false, PRODUCT_DOCS, KILL_BETWEEN, true},
    {"NewInstallationLooseThenInstaller", false, PRODUCT_EXTRA, KILL_LOOSE, false},
    {"NewInstallationLooseThenRemoval", false, PRODUCT_EXTRA, KILL_LOOSE, true},
    {"NewInstallationEntryThenInstaller", false, PRODUCT_DOCS, KILL_ENTRY, false},
    {"NewInstallationEntryThenRemoval", false, PRODUCT_DOCS, KILL_ENTRY, true},
    {"NewInstallationCommitThenInstaller", false, PRODUCT_DOCS, KILL_COMMIT, false},
    {"NewInstallationCommitThenRemoval", false, PRODUCT_DOCS, KILL_COMMIT, true},
    {"UpdateMemberThenInstaller", true, PRODUCT_HUGELAST, KILL_MEMBER, false},
    {"UpdateMemberThenRemoval", true, PRODUCT_HUGELAST, KILL_MEMBER, true},
    {"UpdateBetweenThenInstaller", true, PRODUCT_DOCS, KILL_BETWEEN, false},
    {"UpdateBetweenThenRemoval", true, PRODUCT_DOCS, KILL_BETWEEN, true},
    {"UpdateLooseThenInstaller", true, PRODUCT_EXTRA, KILL_LOOSE, false},
    {"UpdateLooseThenRemoval", true, PRODUCT_EXTRA, KILL_LOOSE, true},
    {"UpdateEntryThenInstaller", true, PRODUCT_DOCS, KILL_ENTRY, false},
    {"UpdateEntryThenRemoval", true, PRODUCT_DOCS, KILL_ENTRY, true},
    {"UpdateCommitThenInstaller", true, PRODUCT_DOCS, KILL_COMMIT, false},
    {"UpdateCommitThenRemoval", true, PRODUCT_DOCS, KILL_COMMIT, true},
};

void PrintTo(const KILLROW& row, std::ostream* out) { *out << row.Id; }

const char* PauseName(KILLPOINT point) {
  switch (point) {
    case KILL_BETWEEN: return "member";
    case KILL_LOOSE: return "loose";
    case KILL_ENTRY: return "entry";
    case KILL_COMMIT: return "commit";
    default: return "";
  }
}

// Whether a file below folder has grown past 1 MB.
bool HoldsLargeFile(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool large = false;
  do {
    large = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (data.nFileSizeHigh || data.nFileSizeLow > (1u << 20));
  } while (!large && FindNextFileA(find, &data));
  FindClose(find);
  return large;
}

// A run killed at a point of its copy, then the next run of the installer or a removal: the
// machine is as before the killed run (every file's bytes, the entry, the moves at the next
// start), or, killed after its end was marked, the killed run's version is complete.
class KilledRun : public FAULTRUN, public ::testing::WithParamInterface<KILLROW> {
 protected:
  void SetUp() override { Use(GetParam().Id, ""); }
  void TearDown() override {
    SetEnvironmentVariableA("NUVEXCOPYPAUSE", nullptr);
    FAULTRUN::TearDown();
  }
};

TEST_P(KilledRun, NextRunLeavesTheMachineExact) {
  const KILLROW& row = GetParam();
  ClearDest();
  const TREE pristine = Tree(Top);
  const PRODUCT earlier = row.Product == PRODUCT_EXTRA ? PRODUCT_EXTRA : PRODUCT_PLAIN;
  if (row.Earlier) {
    MakeProduct(1, earlier);
    Start(false);
    ASSERT_EQ(WaitUnattended(), SETUPEXIT::Installed) << LogLines(Record);
  }
  MakeProduct(2, row.Product);
  const TREE shipped = Shipped;
  const TREE before = Tree(Top);
  const auto entry = Entry(Key);
  const std::string moves = PendingMoves();

  SetEnvironmentVariableA("NUVEXCOPYPAUSE",
                          row.Point == KILL_MEMBER ? nullptr : PauseName(row.Point));
  Start(false);
  SetEnvironmentVariableA("NUVEXCOPYPAUSE", nullptr);
  if (row.Point == KILL_MEMBER) {
    ASSERT_TRUE(WaitFor([&] { return HoldsLargeFile(Dest); }, kTimeout))
        << "the large member never grew\n" << LogLines(Log);
  } else {
    const std::string paused = std::string("paused at ") + PauseName(row.Point);
    ASSERT_TRUE(WaitFor([&] { return Contains(LogLines(Log), paused); }, kTimeout))
        << "the run never came to " << PauseName(row.Point) << "\n" << LogLines(Log);
  }
  ASSERT_TRUE(Child->Kill());
  Child->Wait(kTimeout);

  // The next run: a removal, or an installation whose folder is refused after its start.
  const std::string refused = Top + "\\" + std::string(250, 'd');
  Start(false, row.Removal ? "-remove " + Key : "", row.Removal ? "" : refused);
  const int code = WaitUnattended();
  const bool complete = row.Point == KILL_COMMIT;
  EXPECT_TRUE(Contains(LogLines(Log), complete ? "the copy was complete: committed"
                                               : "STOREDJOURNAL::Recover rolled back"))
      << LogLines(Log);
  if (!row.Removal) {
    EXPECT_EQ(code, SETUPEXIT::CopyFailed) << LogLines(Record);
    EXPECT_TRUE(Contains(LogLines(Record), complete ? "was completed" : "was undone"))
        << LogLines(Record);
    if (complete) {
      EXPECT_EQ(Tree(Dest), shipped);
      EXPECT_EQ(EntryText(Entry(Key), "DisplayVersion"), "2.0");
    } else {
      EXPECT_EQ(Tree(Top), before);
      EXPECT_EQ(Entry(Key), entry) << "the uninstall entry is not as before";
    }
  } else {
    // Nothing was installed before a new installation that did not complete: nothing to remove.
    const bool installed = row.Earlier || complete;
    EXPECT_EQ(code, installed ? SETUPEXIT::Installed : SETUPEXIT::CouldNotStart) << LogLines(Log);
    EXPECT_EQ(Tree(Top), pristine);
    EXPECT_TRUE(Entry(Key).empty()) << "the uninstall entry stays";
  }
  EXPECT_EQ(PendingMoves(), moves);
  EXPECT_TRUE(
      REGTEST::Values(HKEY_LOCAL_MACHINE, "Software\\NuVex Setup\\Journals\\" + Key).empty())
      << "the journal stays";
}

// Nothing that one run leaves for the next start of the system undoes a later run: the later
// run takes the earlier moves and deletions of its paths out (and the files that waited), and
// after the restart the newest version is there, whole. A restart is stood in for by carrying
// out the moves below the destination (REGTEST::ApplyPendingRenames).
class RestartRun : public FAULTRUN {
 protected:
  void SetUp() override {
    Use(::testing::UnitTest::GetInstance()->current_test_info()->name(), "");
  }
  int Install(int version) {
    MakeProduct(version, PRODUCT_PLAIN);
    Start(false);
    return WaitUnattended();
  }
  void ExpectNewestAfterTheRestart(int version) {
    REGTEST::ApplyPendingRenames(Dest);
    EXPECT_EQ(Tree(Dest), Shipped);
    EXPECT_EQ(EntryText(Entry(Key), "DisplayVersion"), std::to_string(version) + ".0");
    EXPECT_FALSE(Contains(PendingMoves(), Lower(Dest))) << "a move at the next start stays";
  }
};

TEST_F(RestartRun, UpdateWaitingForTheRestartThenAnotherUpdate) {
  ClearDest();
  ASSERT_EQ(Install(1), SETUPEXIT::Installed) << LogLines(Record);
  {
    HOLDER holder;
    ASSERT_TRUE(holder.Hold(Dest + "\\app.exe"));
    ASSERT_EQ(Install(2), SETUPEXIT::RestartNeeded) << LogLines(Record);
    EXPECT_EQ(holder.LetGo(), 0);
  }
  ASSERT_EQ(Install(3), SETUPEXIT::Installed) << LogLines(Record);
  EXPECT_TRUE(Contains(LogLines(Log), "taken back from the next start")) << LogLines(Log);
  ExpectNewestAfterTheRestart(3);
}

TEST_F(RestartRun, RemovalWaitingForTheRestartThenAReinstallation) {
  ClearDest();
  ASSERT_EQ(Install(1), SETUPEXIT::Installed) << LogLines(Record);
  {
    HOLDER holder;
    ASSERT_TRUE(holder.Hold(Dest + "\\app.exe"));
    Start(false, "-remove " + Key);
    ASSERT_EQ(WaitUnattended(), SETUPEXIT::RestartNeeded) << LogLines(Log);
    ASSERT_TRUE(Contains(PendingMoves(), Lower(Dest + "\\app.exe"))) << PendingMoves();
    EXPECT_EQ(holder.LetGo(), 0);
  }
  ASSERT_EQ(Install(2), SETUPEXIT::Installed) << LogLines(Record);
  EXPECT_TRUE(Contains(LogLines(Log), "taken back from the next start")) << LogLines(Log);
  ExpectNewestAfterTheRestart(2);
}

TEST_F(RestartRun, RemovalBeforeTheRestartTakesTheWaitingFileWithIt) {
  ClearDest();
  ASSERT_EQ(Install(1), SETUPEXIT::Installed) << LogLines(Record);
  {
    HOLDER holder;
    ASSERT_TRUE(holder.Hold(Dest + "\\app.exe"));
    ASSERT_EQ(Install(2), SETUPEXIT::RestartNeeded) << LogLines(Record);
    EXPECT_EQ(holder.LetGo(), 0);
  }
  Start(false, "-remove " + Key);
  ASSERT_EQ(WaitUnattended(), SETUPEXIT::Installed) << LogLines(Log);
  REGTEST::ApplyPendingRenames(Dest);
  EXPECT_EQ(Tree(Top), TREE());
  EXPECT_TRUE(Entry(Key).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, KilledRun, ::testing::ValuesIn(kKillRows),
                         [](const ::testing::TestParamInfo<KILLROW>& info) {
                           return std::string(info.param.Id);
                         });

// Nobody answers an unattended run, so nothing in it may wait for an answer: an assertion
// report, a message box, or a page that would come back with the same refusal for ever is
// logged, and the run goes on or ends with its code.
class UnattendedRun : public FAULTRUN {
 protected:
  void SetUp() override { Use("Unattended", ""); }
};

TEST_F(UnattendedRun, NothingWaitsForAnAnswer) {
  const struct {
    const char* Name;
    const char* Arguments;  // besides /VERYSILENT, /DIR and /LOG
    bool BadHook;           // beside setup.exe a SETUPHOOK.dll without SetupHook: an assertion
    bool LongFolder;        // /DIR too long for the product's paths
    int Exit;
    const char* Logged;     // a line of the program's log
    int Recorded;           // the message in the install record; 0: none
  } cases[] = {
      {"assertion in an installation", "", true, false, SETUPEXIT::Installed,
       "NUVEXAPP assertion not asked, unattended run", 0},
      {"assertion in a removal", "-remove NuVexFaultsNotInstalled", true, false,
       SETUPEXIT::CouldNotStart, "NUVEXAPP assertion not asked, unattended run", 0},
      {"the list of switches", "/?", false, false, 0,
       "SETUP::Tell not shown, unattended run", 0},
      {"folder too long", "", false, true, SETUPEXIT::CopyFailed,
       "SETUP::DestinationPage returns 0", IDS_DEST_PATHLONG},
  };
  MakeProduct(1, PRODUCT_PLAIN);
  const std::string hook = Dir + "\\SETUPHOOK.dll";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearDest();
    UninstallEntry::Delete(STRING(Key.c_str()));
    DeleteFileA(hook.c_str());
    DeleteFileA((Dir + "\\assert.log").c_str());
    if (c.BadHook) {
      ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_TESTHOOK_NOSETUPHOOK), Dir,
                                    "SETUPHOOK.dll"));
    }
    const std::string folder = c.LongFolder ? Top + "\\" + std::string(250, 'd') : "";
    Start(false, c.Arguments, folder);
    EXPECT_EQ(WaitUnattended(), c.Exit) << LogLines(Log);
    EXPECT_TRUE(Contains(LogLines(Log), c.Logged)) << LogLines(Log);
    if (c.BadHook) {
      EXPECT_TRUE(Contains(TESTWIN::ReadFileBytes(Dir + "\\assert.log"), "fpSetupHook"));
    }
    if (c.Recorded) {
      const std::string lead = LanguageString(c.Recorded);
      EXPECT_TRUE(Contains(LogLines(Record), lead.substr(0, lead.find('$')))) << LogLines(Record);
    }
    // Installed only where the run went on to the end.
    const bool installed = c.Exit == SETUPEXIT::Installed && !*c.Arguments;
    EXPECT_EQ(Tree(Dest), installed ? Shipped : TREE());
    if (!folder.empty()) {
      EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
      // The wizard ends through its cancel question, which takes its safe answer.
      const std::string cancel = LanguageString(IDS_CANCEL_QUESTION);
      EXPECT_TRUE(Contains(LogLines(Record), "Answered Yes (unattended): " +
                                                 cancel.substr(0, cancel.find('\n'))))
          << LogLines(Record);
    }
  }
}

// "dir./a.txt" and "dir/a.txt" name one file of one folder: such an archive is refused before
// the wizard, naming both, and nothing is written.
TEST_F(UnattendedRun, ArchiveNamingOneFileTwiceThroughAFolderIsRefused) {
  MakeProduct(1, PRODUCT_PLAIN);
  ClearDest();
  ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil", TestZipWrite({Member("dir./a.txt", "one"),
                                                               Member("dir/a.txt", "two")})));
  Start(false);
  EXPECT_EQ(WaitUnattended(), SETUPEXIT::CouldNotStart) << LogLines(Log);
  EXPECT_TRUE(Contains(LogLines(Record) + LogLines(Log), "dir./a.txt")) << LogLines(Log);
  EXPECT_EQ(Tree(Top), TREE());
  EXPECT_TRUE(Entry(Key).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FAULTROW>& info) {
                           return std::string(info.param.Id);
                         });

}  // namespace
