// End-to-end tests of the install wizard: each test runs the real setup.exe in a folder of its
// own with a test "setup.cfg", the language libraries and the test hook library SETUPHOOK.dll,
// walks the wizard by pressing the frame's buttons and setting page controls by id, answers the
// message boxes it shows, and checks the installer state (its log), the files, the registry
// and the hook calls.
#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>
#include <winspool.h>

#include <functional>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/install/productlock.h"
#include "setup/install/uninstallentry.h"
#include "tests/support/screenpicture.h"
#include "tests/support/testwin.h"
#include "tests/support/testzipwriter.h"
#include "tests/setup/setuprun.h"
#include "tests/setup/wizardtest.h"

namespace {

using TESTWIN::LogLines;
using WIZARDTEST::CheckState;
using WIZARDTEST::Contains;
using WIZARDTEST::ControlText;
using WIZARDTEST::LanguageString;
using WIZARDTEST::Replaced;
using WIZARDTEST::WaitFor;
using TESTWIN::WriteFileBytes;

const char* const kIniKey = "NuVexWizardTest";
const char* const kAppName = "Wizard Test";
constexpr int kTimeout = 15000;


// Whether a message box of the process is showing now.
bool MessageBoxShowing(DWORD pid) { return TESTWIN::WaitForMessageBox(pid, 0) != nullptr; }

// The setup.exe run of one test: its settings, its folder, the wizard's windows.
class WizardRun : public SETUPRUN {
 protected:
  void SetUp() override {
    Prepare({"setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"});
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_TESTHOOK), Dir));
    Dest = Dir + "\\dest";
    UninstallEntry::Delete(STRING(kIniKey));
    // The archives are checked before the wizard: every run has one.
    ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil", TestZipWrite({{"readme.txt", "Read me"}})));
  }
  void TearDown() override {
    UninstallEntry::Delete(STRING(kIniKey));
    // The finish page opens the program group's folder; its window ends with the test.
    for (HWND window : TESTWIN::OtherProcessWindows(kAppName))
      TESTWIN::CloseWindowProcess(window, kTimeout);
  }

  // Writes setup.cfg: the product's name, version and key, the destination in the test's
  // folder, and the lines given.
  void WriteSettings(const std::string& lines, const char* version = "1.00") {
    std::string text = std::string("AppName=") + kAppName + "\nAppVersion=" + version +
                       "\nIniKey=" + kIniKey + "\nStartmenuName=" + kAppName + "\n";
    if (!Contains(lines, "InstallPath=")) text += "InstallPath=*" + Escaped(Dest) + "\n";
    ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg", text + lines));
  }
  // A value for setup.cfg: backslashes doubled.
  static std::string Escaped(const std::string& value) { return Replaced(value, "\\", "\\\\"); }

  // Records an installed version in the uninstall entry, installed in folder (made unless
  // the entry is to name a folder that is gone).
  void RecordInstalled(const std::string& version, const std::string& folder,
                       bool makeFolder = true) {
    if (makeFolder) CreateDirectoryA(folder.c_str(), nullptr);
    REGISTRY entry(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, kIniKey, REGISTRY_CREATE);
    ASSERT_TRUE(entry.Write("UninstallPath", folder.c_str()));
    ASSERT_TRUE(entry.Write("DisplayVersion", version.c_str()));
  }

  // Starts setup.exe with the arguments (and its log).
  void Start(const std::string& arguments = "", const std::string& exe = "") {
    std::string line = CommandLine(arguments);
    if (!exe.empty()) line = Replaced(line, Exe, Dir + "\\" + exe);
    Child.reset(new TESTWIN::CHILDPROCESS());
    ASSERT_TRUE(Child->Start(line, Dir));
  }
  // Waits for the frame, then for its heading to read heading; the page shown.
  HWND WaitForPage(const std::string& heading, int timeout = kTimeout) {
    return WIZARDTEST::WaitForPage(Child->Id(), heading, &Frame, timeout, Log);
  }
  bool FrameShowing() const { return WIZARDTEST::FindFrame(Child->Id()) != nullptr; }
  HWND CurrentPage() const { return WIZARDTEST::CurrentPage(Frame); }
  std::string WelcomeHeading(const char* library = "setupenglish.dll") {
    return LanguageString(IDS_WELCOME_TITLE, library) + kAppName + " 1.00";
  }
  void Press(int id) { ASSERT_TRUE(TESTWIN::PressButton(Frame, id)) << id; }
  bool NextEnabled() const { return IsWindowEnabled(GetDlgItem(Frame, IDC_FRAME_NEXT)) != 0; }

  // Welcome, then the licence accepted: the destination page.
  HWND WalkToDestination() {
    if (!WaitForPage(WelcomeHeading())) return nullptr;
    Press(IDC_FRAME_NEXT);
    HWND licence = WaitForPage(LanguageString(IDS_LICENCE_TITLE));
    if (!licence) return nullptr;
    TESTWIN::PressButton(licence, IDC_PAGE_CHECK);
    EXPECT_TRUE(WaitFor([&] { return NextEnabled(); }));
    Press(IDC_FRAME_NEXT);
    return WaitForPage(LanguageString(IDS_DESTINATION_TITLE));
  }

  // Answers a message box of setup.exe; its text, with the line breaks that the message boxes
  // of systems before Vista get read as the blanks they replaced.
  // The box's text with its line breaks as blanks (raw: as the box holds it).
  std::string AnswerBox(int button, bool raw = false) {
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    EXPECT_TRUE(box) << "no message box; log:\n" << LogLines(Log);
    if (!box) return "<no box>";
    const std::string shown = TESTWIN::MessageBoxText(box);
    const std::string text = raw ? shown : Replaced(shown, "\r", " ");
    EXPECT_TRUE(TESTWIN::PressButton(box, button));
    EXPECT_TRUE(TESTWIN::WaitGone(box));
    return text;
  }
  // Cancels the wizard (Cancel, then Yes) and waits for the end of setup.exe with code; after
  // the copy the product stays installed, and Cancel only says so.
  void CancelWizard(int code = SETUPEXIT::Cancelled) {
    // A step gives Cancel back last; a click on it while it is off does nothing.
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(Frame, IDCANCEL)) != 0; }));
    Press(IDCANCEL);
    if (code == SETUPEXIT::Cancelled)
      EXPECT_EQ(AnswerBox(IDYES), LanguageString(IDS_CANCEL_QUESTION, Library));
    else
      EXPECT_EQ(AnswerBox(IDOK), Replaced(LanguageString(IDS_CANCEL_AFTER_COPY, Library),
                                          "$PROGRAM", kAppName));
    EXPECT_EQ(Child->Wait(kTimeout), code);
  }
  std::string HookCalls() { return LogLines(Dir + "\\SETUPHOOK.log"); }

  std::unique_ptr<TESTWIN::CHILDPROCESS> Child;
  const char* Library = "setupenglish.dll";  // the language library of the run
  HWND Frame = nullptr;
  std::string Dest;
};

// The whole wizard from welcome to finish: the licence must be accepted, the destination comes
// from InstallPath, the archive is copied, the advertisement and finish pages show the texts of
// their files, and the driver deletes the temporary file, shows the closing message and calls
// the hooks in order.
TEST_F(WizardRun, WholeInstallation) {
  ASSERT_TRUE(TestWriteFile(
      Dir + "\\setup.fil",
      TestZipWrite({{"readme.txt", "Read me"}, {"docs/demo.ini", "[demo]"}, {"temp.del", "x"}})));
  ASSERT_TRUE(WriteFileBytes(Dir + "\\advert.cfg",
                             "Url=https://example.invalid/gadget\nTeaser1=Meet the Gadget\n"
                             "Teaser2.ger=Deutsch\nTeaser2.eng=The English teaser\n"
                             "Product=Gadget\nDescription=It does everything.\n"));
  WriteSettings("Advertise=advert.cfg\nDeleteAfterExtract=temp.del| |missing.del\n"
                "FinishMsg=All done.\\nEnjoy.\nWelcomeMsg=First line\\rnot shown\n");
  Start();

  HWND page = WaitForPage(WelcomeHeading());
  ASSERT_TRUE(page);
  EXPECT_EQ(ControlText(Frame, IDC_FRAME_DESCRIPTION), "First line");
  EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO1), BST_CHECKED);  // a new installation
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO2)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO3)));
  EXPECT_EQ(ControlText(Frame), Replaced(LanguageString(IDS_SETUP_TITLE), "NuVex", kAppName));
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(LanguageString(IDS_LICENCE_TITLE));
  ASSERT_TRUE(page);
  EXPECT_TRUE(Contains(ControlText(page, IDC_PAGE_TEXT), "NUVEX END-USER LICENCE AGREEMENT"));
  EXPECT_TRUE(Contains(ControlText(page, IDC_PAGE_TEXT), "Wizard Test 1.00"));
  EXPECT_FALSE(NextEnabled());
  // Enter (IDOK) without the tick leaves the page where it is.
  PostMessageA(Frame, WM_COMMAND, IDOK, 0);
  TESTWIN::PressButton(page, IDC_PAGE_CHECK);
  ASSERT_TRUE(WaitFor([&] { return NextEnabled(); }));
  EXPECT_EQ(CurrentPage(), page);
  TESTWIN::PressButton(page, IDC_PAGE_CHECK);  // untick: Next goes again
  ASSERT_TRUE(WaitFor([&] { return !NextEnabled(); }));
  TESTWIN::PressButton(page, IDC_PAGE_CHECK);
  ASSERT_TRUE(WaitFor([&] { return NextEnabled(); }));
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(LanguageString(IDS_DESTINATION_TITLE));
  ASSERT_TRUE(page);
  EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), Dest);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_TEXT)));
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(LanguageString(IDS_COPY_TITLE));
  ASSERT_TRUE(page);
  ASSERT_TRUE(WaitFor([&] { return NextEnabled(); })) << LogLines(Log);
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(LanguageString(IDS_PROGRAMGROUP_TITLE));
  ASSERT_TRUE(page);
  TESTWIN::PressButton(page, IDC_PAGE_RADIO3);  // no program group
  ASSERT_TRUE(WaitFor([&] { return CheckState(page, IDC_PAGE_RADIO3) == BST_CHECKED; }));
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(Replaced(LanguageString(IDS_ADVERT_TITLE), "$PROG", kAppName));
  ASSERT_TRUE(page);
  EXPECT_EQ(ControlText(Frame, IDC_FRAME_DESCRIPTION),
            Replaced(LanguageString(IDS_ADVERT_DESC), "$PROG", "Gadget"));
  EXPECT_EQ(ControlText(page, IDC_PAGE_HEADLINE1), "Meet the Gadget");
  EXPECT_EQ(ControlText(page, IDC_PAGE_HEADLINE2), "The English teaser");
  EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), "It does everything.");
  EXPECT_EQ(ControlText(page, IDC_PAGE_BUTTON), "https://example.invalid/gadget");
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(LanguageString(IDS_FINISH_TITLE));
  ASSERT_TRUE(page);
  EXPECT_EQ(ControlText(Frame, IDC_FRAME_DESCRIPTION),
            Replaced(LanguageString(IDS_FINISH_DESC), "$PROG", kAppName));
  EXPECT_EQ(ControlText(page, IDC_PAGE_HEADLINE2), "All done.\nEnjoy.");
  EXPECT_EQ(GetWindowLongA(GetDlgItem(page, IDC_PAGE_PICTURE), GWL_STYLE) & SS_TYPEMASK,
            SS_BITMAP);
  EXPECT_NE(SendMessageA(GetDlgItem(page, IDC_PAGE_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  Press(IDCANCEL);  // Finish

  EXPECT_EQ(AnswerBox(IDOK), Replaced(LanguageString(IDS_INSTALL_DONE), "$PROGRAM", kAppName));
  EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::Installed);

  EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\readme.txt"), "Read me");
  EXPECT_EQ(GetFileAttributesA((Dest + "\\temp.del").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::string log = LogLines(Log);
  EXPECT_TRUE(Contains(log, "SETUP::Install wizard result=1, gInstallMode=0, gDestDir=" + Dest))
      << log;
  const std::string hooks = HookCalls();
  const std::vector<std::string> order = {
      "SetupHook 1 <null>\n", "Interface 1\n", "NewSetupHook 0 0 ", "NewSetupHook 1 9 ", "NewSetupHook 5 1 0\n",
      "NewSetupHook 6 7 0\n", "SetupHook 2 " + Dest + "\n", "NewSetupHook 2 1 0\n",
      "NewSetupHook 13 1 0\n"};
  size_t at = 0;
  for (const std::string& call : order) {
    const size_t found = hooks.find(call, at);
    ASSERT_NE(found, std::string::npos) << call << " missing in order in\n" << hooks;
    at = found + call.size();
  }
  // The program-group folder's text, read by the library at the interface's offset.
  const size_t group = hooks.find("Group ");
  ASSERT_NE(group, std::string::npos) << hooks;
  const std::string text = hooks.substr(group + 6, hooks.find('\n', group) - group - 6);
  EXPECT_EQ(text.substr(text.size() - std::string(kAppName).size() - 1),
            std::string("\\") + kAppName) << hooks;
  EXPECT_TRUE(Contains(hooks, "Group " + text + "\nNewSetupHook 9 ")) << hooks;
}

// RunAfterInstall shows a ticked "Start <AppName>" box on the finish page; the program starts
// (in the destination, with its arguments) when the box stays ticked, and not when the user
// unticks it. Without the key the box stays hidden.
TEST_F(WizardRun, RunAfterInstallBoxOnTheFinishPage) {
  const struct {
    const char* Setting;  // null: no RunAfterInstall
    bool Untick, Started;
  } cases[] = {{"\"bin\\\\run me.cmd\" first", false, true},
               {"\"bin\\\\run me.cmd\" first", true, false},
               {nullptr, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting ? c.Setting : "<none>");
    TearDown();
    SetUp();
    ASSERT_TRUE(TestWriteFile(
        Dir + "\\setup.fil",
        TestZipWrite({{"bin/run me.cmd", "@echo %1>\"%~dp0started.txt\"\r\n"}})));
    WriteSettings(std::string("NoFinalPopup=1\n") +
                  (c.Setting ? std::string("RunAfterInstall=") + c.Setting + "\n" : ""));
    Start();
    ASSERT_TRUE(WalkToDestination());
    Press(IDC_FRAME_NEXT);
    ASSERT_TRUE(WaitForPage(LanguageString(IDS_COPY_TITLE)));
    ASSERT_TRUE(WaitFor([&] { return NextEnabled(); })) << LogLines(Log);
    Press(IDC_FRAME_NEXT);
    HWND page = WaitForPage(LanguageString(IDS_PROGRAMGROUP_TITLE));
    ASSERT_TRUE(page);
    TESTWIN::PressButton(page, IDC_PAGE_RADIO3);
    ASSERT_TRUE(WaitFor([&] { return CheckState(page, IDC_PAGE_RADIO3) == BST_CHECKED; }));
    Press(IDC_FRAME_NEXT);
    page = WaitForPage(LanguageString(IDS_FINISH_TITLE));
    ASSERT_TRUE(page);
    HWND box = GetDlgItem(page, IDC_PAGE_CHECK);
    EXPECT_EQ(IsWindowVisible(box) != 0, c.Setting != nullptr);
    if (c.Setting) {
      EXPECT_EQ(ControlText(page, IDC_PAGE_CHECK), "&Start " + std::string(kAppName));
      EXPECT_EQ(CheckState(page, IDC_PAGE_CHECK), BST_CHECKED);
    }
    if (c.Untick) {
      TESTWIN::PressButton(page, IDC_PAGE_CHECK);
      ASSERT_TRUE(WaitFor([&] { return CheckState(page, IDC_PAGE_CHECK) == BST_UNCHECKED; }));
    }
    Press(IDCANCEL);  // Finish
    EXPECT_EQ(Child->Wait(kTimeout), 0);
    const std::string marker = Dest + "\\bin\\started.txt";
    if (c.Started) {
      EXPECT_TRUE(WaitFor([&] { return TESTWIN::ReadFileBytes(marker) == "first\r\n"; }))
          << TESTWIN::ReadFileBytes(marker) << LogLines(Log);
    } else {
      EXPECT_TRUE(Contains(LogLines(Log), "chosen=0")) << LogLines(Log);
      EXPECT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

// As texts, "5.10" sorts before "5.9": the installed 5.10 is older, so the mode is an update
// (403 offered and chosen, 402 not offered).
TEST_F(WizardRun, VersionComparedAsText) {
  RecordInstalled("5.10", Dir + "\\installed");
  WriteSettings("", "5.9");
  Start();
  HWND page = WaitForPage(LanguageString(IDS_WELCOME_TITLE) + kAppName + " 5.9");
  ASSERT_TRUE(page);
  EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO3), BST_CHECKED);
  EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO1), BST_UNCHECKED);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO1)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO2)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO3)));
  EXPECT_TRUE(Contains(LogLines(Log), "version=5.10, AppVersion=5.9, gInstallMode=2"));
  CancelWizard();
  // Cancelled: no SetupHook 2 and no hook type 13.
  const std::string hooks = HookCalls();
  EXPECT_TRUE(Contains(hooks, "NewSetupHook 2 0 0\n")) << hooks;
  EXPECT_FALSE(Contains("\n" + hooks, "\nSetupHook 2 ")) << hooks;
  EXPECT_FALSE(Contains(hooks, "NewSetupHook 13 ")) << hooks;
}

// The installed version again: 402 is chosen, the licence is passed going forward and going
// back, and the destination is the installed folder, not to be changed.
TEST_F(WizardRun, ReinstallationSkipsTheLicenceBothWays) {
  const std::string installed = Dir + "\\installed";
  RecordInstalled("1.00", installed);
  WriteSettings("");
  Start();
  HWND page = WaitForPage(WelcomeHeading());
  ASSERT_TRUE(page);
  EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO2), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO3)));
  Press(IDC_FRAME_NEXT);

  page = WaitForPage(LanguageString(IDS_DESTINATION_TITLE));
  ASSERT_TRUE(page);
  EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), installed);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_TEXT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_BUTTON)));
  Press(IDC_FRAME_BACK);

  page = WaitForPage(WelcomeHeading());
  ASSERT_TRUE(page);
  EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO2), BST_CHECKED);
  CancelWizard();
  // The licence step ran twice, both times passed (-1), and was never shown.
  const std::string hooks = HookCalls();
  const size_t first = hooks.find("NewSetupHook 6 2 -1\n");
  ASSERT_NE(first, std::string::npos) << hooks;
  EXPECT_NE(hooks.find("NewSetupHook 6 2 -1\n", first + 1), std::string::npos) << hooks;
  EXPECT_FALSE(Contains(hooks, "NewSetupHook 6 2 149")) << hooks;
}

// Cancel once the copy is done (on the copy page itself, or on a later page) keeps what the
// copy installed: the product is installed, and the exit code and the record say so.
TEST_F(WizardRun, CancelAfterTheCopyKeepsTheProductAndSaysSo) {
  for (const bool onCopyPage : {true, false}) {
    SCOPED_TRACE(onCopyPage ? "on the copy page" : "on the program group page");
    UninstallEntry::Delete(STRING(kIniKey));
    Dest = Dir + (onCopyPage ? "\\dest1" : "\\dest2");
    const std::string record = Dir + "\\record.log";
    DeleteFileA(record.c_str());
    WriteSettings("");
    Start("/LOG=" + record);
    ASSERT_TRUE(WalkToDestination());
    Press(IDC_FRAME_NEXT);
    ASSERT_TRUE(WaitForPage(LanguageString(IDS_COPY_TITLE)));
    ASSERT_TRUE(WaitFor([&] { return NextEnabled(); })) << LogLines(Log);
    if (!onCopyPage) {
      Press(IDC_FRAME_NEXT);
      ASSERT_TRUE(WaitForPage(LanguageString(IDS_PROGRAMGROUP_TITLE)));
    }
    // Nothing is left to cancel: the wizard says that the product is installed and ends. (The
    // copy gives Cancel back last.)
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(Frame, IDCANCEL)) != 0; }));
    Press(IDCANCEL);
    EXPECT_EQ(AnswerBox(IDOK),
              Replaced(Replaced(LanguageString(IDS_CANCEL_AFTER_COPY, Library), "$PROGRAM", kAppName),
                       "\n", " "));
    EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::Installed) << LogLines(Log);
    EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\readme.txt"), "Read me");
    EXPECT_EQ(UninstallEntry(STRING(kIniKey)).Read(UNINSTALLVALUE::UninstallPath).CharPtr(), Dest);
    const std::string line =
        "Installed (the wizard was cancelled after the copy) in " + Dest + ", exit code 0";
    EXPECT_TRUE(Contains(LogLines(record), line)) << LogLines(record);
  }
}

// An installation over an earlier version ends with its finish page: no closing box follows and
// the program group's folder window does not open again.
TEST_F(WizardRun, UpdateEndsWithTheFinishPage) {
  RecordInstalled("0.90", Dest);
  WriteSettings("");
  Start();
  ASSERT_TRUE(WaitForPage(WelcomeHeading()));
  const std::string finish = LanguageString(IDS_FINISH_TITLE);
  for (int pages = 0; ControlText(Frame, IDC_FRAME_HEADING) != finish; pages++) {
    ASSERT_LT(pages, 8) << LogLines(Log);
    const std::string heading = ControlText(Frame, IDC_FRAME_HEADING);
    HWND page = CurrentPage();
    ASSERT_TRUE(page);
    if (heading == LanguageString(IDS_LICENCE_TITLE)) TESTWIN::PressButton(page, IDC_PAGE_CHECK);
    ASSERT_TRUE(WaitFor([&] { return NextEnabled(); })) << heading << LogLines(Log);
    Press(IDC_FRAME_NEXT);
    ASSERT_TRUE(WaitFor([&] { return CurrentPage() && CurrentPage() != page; })) << heading;
  }
  Press(IDCANCEL);  // Finish
  EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::Installed) << LogLines(Log);
  const std::string log = LogLines(Log);
  EXPECT_TRUE(Contains(log, "SETUP::Install wizard result=1, gInstallMode=2")) << log;
  EXPECT_FALSE(Contains(log, "WINNUVEX::InfoMsgBox")) << log;
  EXPECT_FALSE(Contains(log, "SETUP::Install program group")) << log;
}

// Cancel answered with No shows the same page again, as the user left it.
TEST_F(WizardRun, CancelWithNoKeepsThePage) {
  WriteSettings("");
  Start();
  HWND page = WalkToDestination();
  ASSERT_TRUE(page);
  HWND edit = GetDlgItem(page, IDC_PAGE_TEXT);
  const std::string typed = "C:\\Somewhere\\Else";
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGE_TEXT, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
  Press(IDCANCEL);
  EXPECT_EQ(AnswerBox(IDNO), LanguageString(IDS_CANCEL_QUESTION));
  ASSERT_TRUE(WaitFor([&] { return CurrentPage() && CurrentPage() != page; }));
  page = WaitForPage(LanguageString(IDS_DESTINATION_TITLE));
  ASSERT_TRUE(page);
  EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), typed);
  CancelWizard();
}

// The question that Cancel asks lies over the page it belongs to and shows on the screen as it
// paints itself (not as a one-coloured rectangle), on each page before the copy.
TEST_F(WizardRun, CancelQuestionShowsPaintedOverEachPage) {
  WriteSettings("");
  Start();
  const std::string headings[] = {WelcomeHeading(), LanguageString(IDS_LICENCE_TITLE),
                                  LanguageString(IDS_DESTINATION_TITLE)};
  for (const std::string& heading : headings) {
    SCOPED_TRACE(heading);
    HWND page = WaitForPage(heading);
    ASSERT_TRUE(page);
    Press(IDCANCEL);
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    ASSERT_TRUE(box) << LogLines(Log);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Frame);
    std::string difference;
    EXPECT_TRUE(WaitFor([&] { return (difference = SCREENPICTURE::Difference(box)).empty(); },
                        5000))
        << difference;
    ASSERT_TRUE(TESTWIN::PressButton(box, IDNO));
    ASSERT_TRUE(TESTWIN::WaitGone(box));
    ASSERT_TRUE(WaitFor([&] { return CurrentPage() && CurrentPage() != page; }));
    page = WaitForPage(heading);
    ASSERT_TRUE(page);
    if (heading == headings[1]) {
      TESTWIN::PressButton(page, IDC_PAGE_CHECK);
      ASSERT_TRUE(WaitFor([&] { return NextEnabled(); }));
    }
    if (heading != headings[2]) Press(IDC_FRAME_NEXT);
  }
  CancelWizard();
}

// InstallPath: "*" and a full path gives that path; anything else is appended to the Program
// Files folder without a separator. An earlier installation whose folder is gone decides
// nothing.
TEST_F(WizardRun, InstallPathWithAndWithoutStar) {
  const std::string programfiles = GetSystemPath(SYSPATH_PROGRAMFILES).CharPtr();
  ASSERT_FALSE(programfiles.empty());
  const struct {
    const char* Setting;
    std::string Shown;
    bool GoneInstallation;  // the uninstall entry names a folder that no longer exists
  } cases[] = {
      {"*C:\\Custom\\Place", "C:\\Custom\\Place", false},
      {"Q", programfiles + "Q", false},
      {"*C:\\Custom\\Place", "C:\\Custom\\Place", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Setting) + (c.GoneInstallation ? ", folder gone" : ""));
    UninstallEntry::Delete(STRING(kIniKey));
    if (c.GoneInstallation) RecordInstalled("0.50", Dir + "\\gone", false);
    WriteSettings(std::string("InstallPath=") + Escaped(c.Setting) + "\n");
    Start();
    HWND page = WalkToDestination();
    ASSERT_TRUE(page);
    EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), c.Shown);
    CancelWizard();
  }
}

// The welcome warning: a "ShowOnly=" rule limits it to a time; without a rule it is shown whole.
TEST_F(WizardRun, WelcomeWarningDateRule) {
  const struct {
    const char* Setting;
    const char* Box;  // the box's text, or null for no box
  } cases[] = {
      {"ShowOnly=<2000-01-01\\nThe offer has ended.", nullptr},
      {"ShowOnly=>2000-01-01\\nThe new version is here.", "The new version is here."},
      {"ShowOnly=<2999-12-31\\nStill on offer.", "Still on offer."},
      {"Please close the program first.", "Please close the program first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    WriteSettings(std::string("WelcomeWarning=") + c.Setting + "\n");
    Start();
    if (c.Box) {
      HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
      ASSERT_TRUE(box) << LogLines(Log);
      EXPECT_EQ(TESTWIN::WindowText(box), kAppName);
      EXPECT_EQ(TESTWIN::MessageBoxText(box), c.Box);
      ASSERT_TRUE(TESTWIN::PressButton(box, IDOK));
    }
    // The box comes before the frame shows; with the frame up, no box may be left.
    ASSERT_TRUE(WaitForPage(WelcomeHeading()));
    EXPECT_FALSE(MessageBoxShowing(Child->Id()));
    CancelWizard();
  }
}

// The licence text by language library and the user's country, from the file or built in.
class LicenceRun : public WizardRun {
 protected:
  void SetUp() override {
    WizardRun::SetUp();
    REGISTRY geo(HKEY_CURRENT_USER, "Control Panel\\International\\Geo", nullptr, REGISTRY_CREATE);
    BINARY nation;
    if (geo.Read("Nation", nation)) FormerNation = STRING(STRING(nation).CharPtr()).CharPtr();
  }
  void TearDown() override {
    SetNation(FormerNation);
    WizardRun::TearDown();
  }
  void SetNation(const std::string& nation) {
    REGISTRY geo(HKEY_CURRENT_USER, "Control Panel\\International\\Geo", nullptr, REGISTRY_CREATE);
    if (nation.empty())
      geo.DeleteValue("Nation");
    else
      geo.Write("Nation", nation.c_str());
  }
  // Runs the wizard in the language up to the licence page; the licence page.
  HWND OpenLicence(const char* language, const char* library, int timeout = kTimeout) {
    Library = library;
    Start(std::string("/LANG:") + language);
    if (!WaitForPage(WelcomeHeading(library))) return nullptr;
    Press(IDC_FRAME_NEXT);
    return WaitForPage(LanguageString(IDS_LICENCE_TITLE, library), timeout);
  }
  std::string FormerNation;
};

TEST_F(LicenceRun, FileByLanguageAndCountry) {
  const struct {
    const char* Language;
    const char* Library;
    const char* Nation;  // the user's country ("" for the prefix's own)
    bool Files;          // the three licence files lie beside setup.exe
    const char* Begins;
  } cases[] = {
      {"ENGL", "setupenglish.dll", "", true, "English file for Wizard Test 1.00"},
      {"GER", "setupgerman.dll", "", true, "Deutsche Datei"},
      {"FRENCH", "setupfrench.dll", "", true, "Fichier"},
      {"ENGL", "setupenglish.dll", "223", true, "Deutsche Datei"},  // Switzerland
      {"FRENCH", "setupfrench.dll", "14", true, "Deutsche Datei"},  // Austria
      {"ENGL", "setupenglish.dll", "", false, "NUVEX END-USER LICENCE AGREEMENT"},
      {"GER", "setupgerman.dll", "", false, "NUVEX ENDBENUTZER-LIZENZVERTRAG"},
      {"FRENCH", "setupfrench.dll", "", false, "NUVEX END-USER LICENCE AGREEMENT"},
  };
  WriteSettings("");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + " " + c.Nation + (c.Files ? " files" : " built-in"));
    SetNation(*c.Nation ? c.Nation : FormerNation);
    for (const char* name : {"LICENSE.TXT", "LIZENZ.TXT", "LICENSEFR.TXT"})
      DeleteFileA((Dir + "\\" + name).c_str());
    if (c.Files) {
      ASSERT_TRUE(WriteFileBytes(Dir + "\\LICENSE.TXT", "English file for $PROGRAM\nline 2\n"));
      ASSERT_TRUE(WriteFileBytes(Dir + "\\LIZENZ.TXT", "Deutsche Datei\n"));
      ASSERT_TRUE(WriteFileBytes(Dir + "\\LICENSEFR.TXT", "Fichier\n"));
    }
    HWND page = OpenLicence(c.Language, c.Library);
    ASSERT_TRUE(page);
    const std::string text = ControlText(page, IDC_PAGE_TEXT);
    EXPECT_EQ(text.substr(0, std::string(c.Begins).size()), c.Begins) << text.substr(0, 200);
    CancelWizard();
  }
}

// A licence file of binary garbage and one of 10 MB still show, scroll, and can be accepted.
TEST_F(LicenceRun, GarbageAndHugeFilesStillShowAndScroll) {
  std::string garbage = "Garbage licence\n";
  unsigned seed = 12345;
  for (int i = 0; i < 20000; i++) {
    seed = seed * 1103515245u + 12345u;
    char byte = static_cast<char>((seed >> 16) & 0xFF);
    garbage += byte == 0 || byte == 0x1A ? '\n' : byte;  // text mode ends at 0x1A, text at 0
  }
  garbage += std::string("\0after the zero", 16);
  std::string huge;
  huge.reserve(10 * 1024 * 1024 + 100);
  huge = "Licence of $PROGRAM\r\n";
  for (int line = 0; huge.size() < 10u * 1024 * 1024; line++)
    huge += "Line " + std::to_string(line) + " of a very long licence agreement.\r\n";
  huge += "End of the licence of $PROGRAM\n";
  WriteSettings("");
  for (const std::string* content : {&garbage, &huge}) {
    SCOPED_TRACE(content == &huge ? "10 MB" : "garbage");
    ASSERT_TRUE(WriteFileBytes(Dir + "\\LICENSE.TXT", *content));
    // Wine's edit control takes its time over 10 MB (about 16 s here).
    HWND page = OpenLicence("ENGL", "setupenglish.dll", 60000);
    ASSERT_TRUE(page);
    HWND edit = GetDlgItem(page, IDC_PAGE_TEXT);
    const std::string text = ControlText(page, IDC_PAGE_TEXT);
    EXPECT_GT(text.size(), 1000u);
    EXPECT_FALSE(Contains(text, "after the zero"));
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageA(edit, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    TESTWIN::PressButton(page, IDC_PAGE_CHECK);
    EXPECT_TRUE(WaitFor([&] { return NextEnabled(); }));
    CancelWizard();
  }
}

// A missing, empty or binary "setup.cfg" gets the error box and nothing runs: no frame, no hook.
TEST_F(WizardRun, UnreadableSettingsStopWithTheErrorBox) {
  const struct {
    const char* Name;
    const char* Content;  // null: no file
    int Size;
  } cases[] = {
      {"missing", nullptr, 0},
      {"empty", "", 0},
      {"binary", "\0\x01\x02PK\x03\x04=\xff", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileA((Dir + "\\setup.cfg").c_str());
    DeleteFileA((Dir + "\\SETUPHOOK.log").c_str());
    if (c.Content) {
      ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg", std::string(c.Content, c.Size)));
    }
    Start();
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    ASSERT_TRUE(box) << LogLines(Log);
    EXPECT_EQ(TESTWIN::WindowText(box), LanguageString(IDS_SETUP_TITLE));
    EXPECT_EQ(TESTWIN::MessageBoxText(box), LanguageString(IDS_ERROR_NOSETTINGS));
    EXPECT_FALSE(FrameShowing());
    ASSERT_TRUE(TESTWIN::PressButton(box, IDOK));
    EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::CouldNotStart);
    EXPECT_EQ(HookCalls(), "");
    EXPECT_FALSE(Contains(LogLines(Log), "SETUPDIALOGBOX")) << LogLines(Log);
  }
}

// The archives are opened and their directories checked before the wizard: a missing, cut or
// colliding archive gets one message naming it, ends with the could-not-start code, and
// nothing is written.
// setup.cfg saved as UTF-8 with its mark is read as UTF-8: its letters show as written; one
// that the installer's code page lacks refuses the file, naming the line and the key.
TEST_F(WizardRun, Utf8SettingsAreReadAsUtf8) {
  const std::string head = "\xEF\xBB\xBF" "AppName=Wizard T\xC3\xA9st\nAppVersion=1.00\nIniKey=" +
                           std::string(kIniKey) + "\nInstallPath=*" + Escaped(Dest) + "\n";
  ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg", head + "StartmenuName=Wizard\n"));
  Start();
  ASSERT_TRUE(WaitForPage(LanguageString(IDS_WELCOME_TITLE) + "Wizard T\xE9st 1.00"));
  EXPECT_EQ(ControlText(Frame), Replaced(LanguageString(IDS_SETUP_TITLE), "NuVex", "Wizard T\xE9st"));
  CancelWizard();

  ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg", head + "StartmenuName=Wizard \xE2\x9C\x93\n"));
  Start();
  const std::string text = AnswerBox(IDOK);
  const std::string lead = LanguageString(IDS_SETTINGS_NOT1252);
  EXPECT_TRUE(Contains(text, lead.substr(0, lead.find('\n')))) << text;
  EXPECT_TRUE(Contains(text, "line 5: StartmenuName")) << text;
  EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::CouldNotStart);
  EXPECT_FALSE(FrameShowing());
}

// The Hungarian library's "\u0151" and "\u0171" are outside code page 1252: the caption, the
// page's heading and a box read back through the wide calls hold each text exactly as the
// library stores it, not its best-fit "o" and "u".
TEST_F(WizardRun, HungarianTextsReachTheScreenExactly) {
  using WIZARDTEST::WideLanguageString;
  using WIZARDTEST::WideText;
  Library = "setuphungarian.dll";
  WriteSettings("");
  Start("/LANG:HUNGARIAN");
  ASSERT_TRUE(WaitForPage(WelcomeHeading(Library)));
  std::wstring caption = WideLanguageString(IDS_SETUP_TITLE, Library);
  caption.replace(caption.find(L"NuVex"), 5, L"Wizard Test");
  EXPECT_EQ(WideText(Frame), caption);
  EXPECT_NE(caption.find(L'\u0151'), std::wstring::npos);
  Press(IDC_FRAME_NEXT);
  ASSERT_TRUE(WaitForPage(LanguageString(IDS_LICENCE_TITLE, Library)));
  const std::wstring heading = WideText(Frame, IDC_FRAME_HEADING);
  EXPECT_EQ(heading, WideLanguageString(IDS_LICENCE_TITLE, Library));
  EXPECT_NE(heading.find(L'\u0151'), std::wstring::npos);
  CancelWizard();

  // The box about a settings file in UTF-8 whose characters 1252 lacks ("\u0171").
  ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg",
                             "\xEF\xBB\xBF" "AppName=Wizard\nAppVersion=1.00\nIniKey=" +
                                 std::string(kIniKey) + "\nStartmenuName=Wizard \xE2\x9C\x93\n"));
  Start("/LANG:HUNGARIAN");
  HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
  ASSERT_TRUE(box) << LogLines(Log);
  std::wstring lead = WideLanguageString(IDS_SETTINGS_NOT1252, Library);
  lead = lead.substr(0, lead.find(L'\n'));
  EXPECT_NE(lead.find(L'\u0171'), std::wstring::npos);
  const std::wstring text = WideText(box, 0xFFFF);
  EXPECT_NE(text.find(lead), std::wstring::npos);
  EXPECT_TRUE(TESTWIN::PressButton(box, IDOK));
  EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::CouldNotStart);
}

TEST_F(WizardRun, UnusableArchiveStopsBeforeTheWizard) {
  const std::string sound = TestZipWrite({{"readme.txt", "Read me"}, {"docs/a.txt", "a"}});
  const struct {
    const char* Name;
    std::string Bytes;  // empty: no setup.fil
    int Text;
    const char* Shown;  // part of the message beside the archive's name
    int Exit = SETUPEXIT::CouldNotStart;
  } cases[] = {
      {"missing", "", IDS_ARCHIVE_MISSING, "setup.fil"},
      {"cut", sound.substr(0, sound.size() / 2), IDS_ARCHIVE_DAMAGED, "cut short"},
      {"collision", TestZipWrite({{"Docs/ReadMe.txt", "1"}, {"docs\\README.TXT", "2"}}),
       IDS_ARCHIVE_COLLISION, "Docs/ReadMe.txt docs/README.TXT"},
      // A member whose path alone no folder can hold: damaged, named, no folder question.
      {"unfit member", TestZipWrite({{std::string(200, 'd') + "/" + std::string(60, 'f'), "x"}}),
       IDS_ARCHIVE_DAMAGED, "ffffffffff", SETUPEXIT::CopyFailed},
  };
  WriteSettings("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileA((Dir + "\\setup.fil").c_str());
    DeleteFileA((Dir + "\\SETUPHOOK.log").c_str());
    if (!c.Bytes.empty()) {
      ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.fil", c.Bytes));
    }
    Start();
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    ASSERT_TRUE(box) << LogLines(Log);
    const std::string text = Replaced(TESTWIN::MessageBoxText(box), "\n", " ");
    const std::string lead = LanguageString(c.Text).substr(0, 20);
    EXPECT_TRUE(Contains(text, Replaced(lead, "$FILE", "setup.fil"))) << text;
    EXPECT_TRUE(Contains(text, c.Shown)) << text;
    EXPECT_FALSE(FrameShowing());
    ASSERT_TRUE(TESTWIN::PressButton(box, IDOK));
    EXPECT_EQ(Child->Wait(kTimeout), c.Exit);
    EXPECT_FALSE(Contains(text, LanguageString(IDS_DEST_PATHLONG).substr(0, 10))) << text;
    EXPECT_EQ(HookCalls(), "");
    EXPECT_FALSE(Contains(LogLines(Log), "ASSERT")) << LogLines(Log);
    EXPECT_EQ(GetFileAttributesA(Dest.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(UninstallEntry(STRING(kIniKey)).Exists());
  }
}

// While the product's lock is held (the same IniKey, in any case) by an installation or by a
// removal, an installer is told which of them runs and ends with its own code; once the lock
// is free, an installer starts normally.
TEST_F(WizardRun, SecondInstallerOfTheProductEndsWithItsCode) {
  WriteSettings("");
  const struct {
    PRODUCTRUN Holder;
    int Text;
  } cases[] = {{PRODUCTRUN_INSTALL, IDS_ALREADY_RUNNING}, {PRODUCTRUN_REMOVAL, IDS_REMOVAL_RUNNING}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    STRING key(kIniKey);
    key.ToUpper();  // the lock ignores the case of the key, as the keys compare
    auto first = std::make_unique<PRODUCTLOCK>(key, c.Holder);
    ASSERT_TRUE(first->Held());
    Start();
    EXPECT_EQ(AnswerBox(IDOK), Replaced(LanguageString(c.Text), "$PROGRAM", kAppName));
    EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::AlreadyRunning);
    EXPECT_FALSE(Contains(LogLines(Log), "SETUPDIALOGBOX")) << LogLines(Log);
  }
  Start();
  ASSERT_TRUE(WaitForPage(WelcomeHeading()));
  CancelWizard();
}

// A copy that fails is told once, rolled back, and the run ends with the copy-failed code
// when the user gives up: no file and no uninstall entry stay.
TEST_F(WizardRun, FailedCopyEndsWithTheCopyFailedCode) {
  TESTZIPMEMBER damaged;
  damaged.name = "zz_damaged.bin";
  damaged.data = std::string(3000, 'd');
  damaged.deflate = true;
  damaged.crcXor = 0x1234;
  ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil",
                            TestZipWrite({{"readme.txt", "Read me"}, {"docs/a.txt", "a"}, damaged})));
  WriteSettings("");
  Start();
  ASSERT_TRUE(WalkToDestination());
  Press(IDC_FRAME_NEXT);
  const std::string text = AnswerBox(IDOK, true);
  // The sentence and the archive's detail stand apart, a blank line between them ("...a new
  // copy of the installer." then "setup.fil: member ..."), never run together.
  std::string sentence = LanguageString(IDS_FAIL_DAMAGED);
  sentence = Replaced(sentence.substr(0, sentence.find("$REASON")), "$FILE", "zz_damaged.bin");
  ASSERT_EQ(sentence.substr(sentence.size() - 3), ".\n\n");
  EXPECT_TRUE(Contains(text, Replaced(sentence, "\n", "\r") + "setup.fil: member \"zz_damaged.bin\""))
      << text;
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(Frame, IDC_FRAME_BACK)) != 0; }));
  EXPECT_EQ(ControlText(CurrentPage(), IDC_PAGE_TEXT), LanguageString(IDS_COPY_ROLLEDBACK));
  EXPECT_FALSE(NextEnabled());
  Press(IDCANCEL);
  EXPECT_EQ(AnswerBox(IDYES), LanguageString(IDS_CANCEL_QUESTION, Library));
  EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::CopyFailed);
  // Neither the finish page nor the closing "installed successfully" was ever shown.
  const std::string done = LanguageString(IDS_INSTALL_DONE);
  EXPECT_FALSE(Contains(LogLines(Log), Replaced(done, "$PROGRAM", kAppName))) << LogLines(Log);
  EXPECT_FALSE(Contains(LogLines(Log), LanguageString(IDS_FINISH_TITLE))) << LogLines(Log);
  EXPECT_EQ(GetFileAttributesA(Dest.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(UninstallEntry(STRING(kIniKey)).Exists());
}

// A settings file saved as UTF-16 and an IniKey too long for a key name stop the run with
// their own message; a UTF-8 byte-order mark is skipped (the first key is read), and lines that
// set nothing, or hold unknown escapes, are listed in one message, after which the wizard runs.
TEST_F(WizardRun, SettingsFileProblemsAreToldOnce) {
  const std::string plain = std::string("AppName=") + kAppName + "\nAppVersion=1.00\nIniKey=" +
                            kIniKey + "\nInstallPath=*" + Escaped(Dest) + "\n";
  std::string utf16 = "\xFF\xFE";
  for (char ch : plain) utf16 += std::string(1, ch) + '\0';
  std::string utf16bare;
  for (char ch : plain) utf16bare += std::string(1, ch) + '\0';
  const struct {
    const char* Name;
    std::string Content;
    int Box;             // the message's string, 0: none
    const char* Listed;  // the lines the message lists, each on a line of its own ("|" between)
    int Exit;            // -1: the wizard comes up
  } cases[] = {
      {"utf-16 with its mark", utf16, IDS_SETTINGS_UTF16, nullptr, SETUPEXIT::CouldNotStart},
      {"utf-16 without a mark", utf16bare, IDS_SETTINGS_UTF16, nullptr, SETUPEXIT::CouldNotStart},
      {"IniKey too long", Replaced(plain, kIniKey, std::string(256, 'k')), IDS_SETTINGS_INIKEY,
       nullptr, SETUPEXIT::CouldNotStart},
      {"utf-8 mark", "\xEF\xBB\xBF" + plain, 0, nullptr, -1},
      {"unknown escapes", plain + "WelcomeMsg=Hello\\q\\qWorld\nStartmenuName=A\\B\n",
       IDS_SETTINGS_BADESCAPES, "line 5: WelcomeMsg=Hello\\q\\qWorld|line 6: StartmenuName=A\\B", -1},
      {"lines without =", plain + "not a setting\nIniKey" + "\n", IDS_SETTINGS_BADLINES,
       "line 5: not a setting|line 6: IniKey", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg", c.Content));
    Start();
    if (c.Box) {
      const std::string text = AnswerBox(IDOK, true);
      const std::string lead = LanguageString(c.Box).substr(0, 30);
      EXPECT_TRUE(Contains(text, lead)) << text;
      if (c.Listed) {
        // The box as shown: its lines, without the blanks that indent the listed ones.
        std::vector<std::string> shown;
        std::string line;
        for (char ch : Replaced(Replaced(text, "\r\n", "\n"), "\r", "\n") + "\n") {
          if (ch != '\n') { line += ch; continue; }
          shown.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
          line.clear();
        }
        std::string listed(c.Listed);
        for (size_t at = 0; at <= listed.size();) {
          const size_t bar = std::min(listed.find('|', at), listed.size());
          const std::string item = listed.substr(at, bar - at);
          EXPECT_NE(std::find(shown.begin(), shown.end(), item), shown.end()) << item << " in\n" << text;
          at = bar + 1;
        }
      }
    }
    if (c.Exit >= 0) {
      EXPECT_EQ(Child->Wait(kTimeout), c.Exit);
      EXPECT_FALSE(Contains(LogLines(Log), "SETUPDIALOGBOX")) << LogLines(Log);
      continue;
    }
    ASSERT_TRUE(WaitForPage(WelcomeHeading()));
    EXPECT_FALSE(MessageBoxShowing(Child->Id()));
    CancelWizard();
  }
}

// DAO 3.6 is looked for only on systems before Windows Server 2003 (a copy of setup.exe that
// Wine runs as Windows XP), and only for the entry dao360; found beside the shared files, the
// wizard runs.
class PrerequisiteRun : public WizardRun {
 protected:
  void SetUp() override {
    WizardRun::SetUp();
    ASSERT_TRUE(TESTWIN::CopyInto(Exe, Dir, "setupxp.exe"));
    REGISTRY xp(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\setupxp.exe", nullptr,
                REGISTRY_CREATE);
    ASSERT_TRUE(xp.Write("Version", "winxp"));
    ClearRegistry();
  }
  void TearDown() override {
    REGISTRY(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults", nullptr, REGISTRY_CREATE)
        .DeleteKey("setupxp.exe", 1);
    ClearRegistry();
    WizardRun::TearDown();
  }
  void ClearRegistry() {
    REGISTRY(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools", nullptr, REGISTRY_CREATE)
        .DeleteValue("SharedFilesDir");
    REGISTRY(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", nullptr,
             REGISTRY_CREATE)
        .DeleteKey("CEAppMgr.exe", 1);
  }
  // Runs the program; with box 0 the wizard must come up (and is cancelled), otherwise the
  // error box with that text.
  void Expect(const std::string& exe, int box) {
    Start("", exe);
    if (box) {
      EXPECT_EQ(AnswerBox(IDOK), LanguageString(box));
      EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::PrerequisiteMissing);
      EXPECT_EQ(HookCalls(), "");
    } else {
      ASSERT_TRUE(WaitForPage(WelcomeHeading()));
      CancelWizard();
    }
  }
};

TEST_F(PrerequisiteRun, DaoCheck) {
  WriteSettings("CheckDll=foo| DAO360\n");
  Expect("setupxp.exe", IDS_ERROR_NODAO);
  Expect("setup.exe", 0);  // Windows 7: no check
  WriteSettings("CheckDll=foo|dao350\n");
  Expect("setupxp.exe", 0);  // no entry dao360
  // DAO beside the shared files: any library that loads stands for it.
  const std::string shared = Dir + "\\shared\\";
  CreateDirectoryA(shared.c_str(), nullptr);
  CreateDirectoryA((shared + "DAO").c_str(), nullptr);
  ASSERT_TRUE(TESTWIN::CopyInto(Dir + "\\setupenglish.dll", shared + "DAO", "dao360.dll"));
  REGISTRY tools(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools", nullptr, REGISTRY_CREATE);
  ASSERT_TRUE(tools.Write("SharedFilesDir", shared.c_str()));
  WriteSettings("CheckDll=dao360\n");
  Expect("setupxp.exe", 0);
}

// ActiveSync: without a registered application manager the error box; with one, the wizard runs
// and the destination page is passed with the manager's folder and the product's name.
TEST_F(PrerequisiteRun, ActiveSyncCheck) {
  WriteSettings("ActiveSyncInstall=1\n");
  Expect("setup.exe", IDS_ERROR_NOACTIVESYNC);
  REGISTRY manager(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
                   "CEAppMgr.exe", REGISTRY_CREATE);
  const std::string missing = Dir + "\\cemgr\\CEAppMgr.exe";
  ASSERT_TRUE(manager.Write("", missing.c_str()));
  Expect("setup.exe", IDS_ERROR_NOACTIVESYNC);  // registered, but no such file
  CreateDirectoryA((Dir + "\\cemgr").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(missing, "stand-in"));
  ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil", TestZipWrite({{"pcinstall.ini", "[CEAppManager]"}})));
  Start();
  ASSERT_TRUE(WaitForPage(WelcomeHeading()));
  Press(IDC_FRAME_NEXT);
  HWND licence = WaitForPage(LanguageString(IDS_LICENCE_TITLE));
  ASSERT_TRUE(licence);
  TESTWIN::PressButton(licence, IDC_PAGE_CHECK);
  ASSERT_TRUE(WaitFor([&] { return NextEnabled(); }));
  Press(IDC_FRAME_NEXT);
  ASSERT_TRUE(WaitForPage(LanguageString(IDS_COPY_TITLE)));  // the destination page passed
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::DestinationPage ActiveSync installation, gDestDir=" +
                                          Dir + "\\cemgr\\" + kAppName))
      << LogLines(Log);
  ASSERT_TRUE(WaitFor([&] { return NextEnabled(); })) << LogLines(Log);
  CancelWizard(SETUPEXIT::Installed);
}

// The print button prints the licence on the printer chosen in the print dialog (the CUPS queue
// "PDF" of the test environment); cancelling the dialog prints nothing.

TEST_F(LicenceRun, PrintButtonPrintsTheLicence) {
  char printer[256] = "";
  DWORD size = sizeof(printer);
  if (!GetDefaultPrinterA(printer, &size)) GTEST_SKIP() << "no printer (tools/printer-setup)";
  const struct {
    int Button;
    const char* Logged;
  } cases[] = {{IDCANCEL, "SETUP::PrintLicence cancelled\n"},
               {IDOK, "written=1, ended=1\n"},
               {IDOK, "SETUP::PrintLicence font Courier New 12 points, fixed pitch 0\n"}};
  WriteSettings("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Button);
    HWND page = OpenLicence("ENGL", "setupenglish.dll");
    ASSERT_TRUE(page);
    TESTWIN::PressButton(page, IDC_PAGE_BUTTON);
    HWND dialog = nullptr;  // the print dialog: the one with the printer list
    ASSERT_TRUE(WaitFor([&] {
      dialog = TESTWIN::FindTopWindow(Child->Id(), [](HWND w) { return GetDlgItem(w, cmb4); });
      return dialog != nullptr;
    })) << LogLines(Log);
    ASSERT_TRUE(TESTWIN::PressButton(dialog, c.Button));
    ASSERT_TRUE(WaitFor([&] { return Contains(LogLines(Log), c.Logged); }, 30000)) << LogLines(Log);
    EXPECT_FALSE(Contains(LogLines(Log), "job=0")) << LogLines(Log);
    CancelWizard();
  }
}

}  // namespace
