// Tests of the copy thread SETUP::ActualCopy under Wine: it runs on its own thread against real
// windows (a frame with Back, Next and Cancel, a page with the status text and a progress bar)
// while the test's thread waits for it through the framework's message loop, answers the
// message boxes it shows and records what reaches the windows. Archives come from the tests'
// ZIP writer; the product's service is a small stand-in program that records its calls.
#include "setup/install/copystep.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/osys/sysport.h"
#include "framework/archive/zipreader.h"
#include "framework/windows/window.h"
#include "lang/ids.h"
#include "setup/install/copyfailure.h"
#include "setup/install/copypage.h"
#include "setup/install/filetypes.h"
#include "setup/install/removestep.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "tests/support/testfiles.h"
#include "tests/support/testwin.h"
#include "tests/support/testzipwriter.h"
#include "tests/support/assertlog.h"
#include "tests/support/regtest.h"

namespace {

std::string Language(int id) { return OSYS::GetStringFromResource(id).CharPtr(); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TESTZIPMEMBER Member(const std::string& name, const std::string& data, uint32_t crcXor = 0) {
  TESTZIPMEMBER m;
  m.name = name;
  m.data = data;
  m.deflate = data.size() > 64;
  m.crcXor = crcXor;
  return m;
}

// The wizard's windows as the copy page hands them to the thread: the navigation buttons
// disabled, a status text and a progress bar of range 0 to 100. Records the progress positions
// set, the commands the frame receives and the controls it is asked to focus.
class COPYWINDOWS {
 public:
  COPYWINDOWS() {
    static const ATOM atom = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = FrameProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "NuvexCopyTestFrame";
      return RegisterClassA(&wc);
    }();
    (void)atom;
    Frame = CreateWindowA("NuvexCopyTestFrame", "Copy test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                          0, 500, 360, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(Frame, GWLP_USERDATA, (LONG_PTR)this);
    const int buttons[] = {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL};
    for (int i = 0; i < 3; i++)
      CreateWindowA("BUTTON", "button", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON,
                    100 + 100 * i, 290, 90, 25, Frame, (HMENU)(INT_PTR)buttons[i], nullptr,
                    nullptr);
    Page = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 280, Frame, nullptr,
                         nullptr, nullptr);
    CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 480, 40, Page,
                  (HMENU)IDC_PAGE_TEXT, nullptr, nullptr);
    Progress = CreateWindowA(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 60, 480, 20, Page,
                             (HMENU)IDC_PAGE_PROGRESS, nullptr, nullptr);
    SendMessageA(Progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SetPropA(Progress, "copytest", this);
    BarProc = (WNDPROC)SetWindowLongPtrA(Progress, GWLP_WNDPROC, (LONG_PTR)ProgressProc);
  }
  ~COPYWINDOWS() { DestroyWindow(Frame); }
  COPYWINDOWS(const COPYWINDOWS&) = delete;
  COPYWINDOWS& operator=(const COPYWINDOWS&) = delete;

  HWND Button(int id) const { return GetDlgItem(Frame, id); }
  bool Enabled(int id) const { return IsWindowEnabled(Button(id)) != 0; }
  std::string Status() const { return TESTWIN::WindowText(GetDlgItem(Page, IDC_PAGE_TEXT)); }

  HWND Frame, Page, Progress;
  std::vector<int> Positions;
  std::vector<int> Commands;
  std::vector<int> Focused;

 private:
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    COPYWINDOWS* self = (COPYWINDOWS*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (self && message == WM_COMMAND) self->Commands.push_back(LOWORD(wparam));
    if (self && message == WMX_FOCUSCONTROL) {
      self->Focused.push_back((int)wparam);
      SetFocus(GetDlgItem(hwnd, (int)wparam));
      return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  static LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    COPYWINDOWS* self = (COPYWINDOWS*)GetPropA(hwnd, "copytest");
    if (message == PBM_SETPOS) self->Positions.push_back((int)wparam);
    return CallWindowProcA(self->BarProc, hwnd, message, wparam, lparam);
  }
  WNDPROC BarProc = nullptr;
};

// Answers the message boxes of this process while the test's thread dispatches messages: a
// thread timer looks for visible "#32770" windows, records title and text, runs the answer's
// action and presses its button. Boxes beyond the script are answered No, or OK where a box
// has no No.
struct BOXANSWER {
  int Button;
  void (*Before)();
};
struct BOXSEEN {
  std::string Title;
  std::string Text;
};

class BOXANSWERER {
 public:
  explicit BOXANSWERER(std::vector<BOXANSWER> script) : Script(std::move(script)) {
    Current = this;
    Timer = SetTimer(nullptr, 0, 15, Tick);
  }
  ~BOXANSWERER() {
    KillTimer(nullptr, Timer);
    Current = nullptr;
  }
  BOXANSWERER(const BOXANSWERER&) = delete;
  BOXANSWERER& operator=(const BOXANSWERER&) = delete;

  std::vector<BOXSEEN> Seen;

 private:
  static BOOL CALLBACK Look(HWND window, LPARAM) {
    char cls[32] = "";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    GetClassNameA(window, cls, sizeof(cls));
    if (pid != GetCurrentProcessId() || std::string(cls) != "#32770" || !IsWindowVisible(window))
      return TRUE;
    BOXANSWERER& self = *Current;
    if (!self.Pressed.insert(window).second) return TRUE;
    self.Seen.push_back({TESTWIN::WindowText(window), TESTWIN::MessageBoxText(window)});
    BOXANSWER answer = self.Next < self.Script.size() ? self.Script[self.Next++]
                                                      : BOXANSWER{IDNO, nullptr};
    if (answer.Before) answer.Before();
    // A failure box has only OK.
    if (!TESTWIN::PressButton(window, answer.Button)) TESTWIN::PressButton(window, IDOK);
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!Current) return;
    for (auto i = Current->Pressed.begin(); i != Current->Pressed.end();)
      i = IsWindow(*i) ? std::next(i) : Current->Pressed.erase(i);
    EnumWindows(Look, 0);
  }

  static BOXANSWERER* Current;
  std::vector<BOXANSWER> Script;
  size_t Next = 0;
  std::set<HWND> Pressed;
  UINT_PTR Timer = 0;
};
BOXANSWERER* BOXANSWERER::Current = nullptr;

// One call of either hook, with the status text the page showed at that moment.
struct HOOKCALL {
  bool New;
  int Type;
  HWND Frame;
  HWND Page;
  intptr_t Datum;
  std::string Text;
  std::string Status;
  std::string Window;  // NewSetupHook: class and id of the page argument, the frame's buttons
};
std::vector<HOOKCALL> gHookCalls;
HWND gHookPage = nullptr;

std::string PageStatus() {
  char text[512] = "";
  GetDlgItemTextA(gHookPage, IDC_PAGE_TEXT, text, sizeof(text));
  return text;
}
int __stdcall RecordSetupHook(int type, const char* text) {
  gHookCalls.push_back({false, type, nullptr, nullptr, 0, text ? text : "<null>", PageStatus(), ""});
  return 1;
}
int __stdcall RecordNewSetupHook(int type, int step, HWND frame, HWND page, void* pointer,
                                 intptr_t datum) {
  char cls[64] = "";
  GetClassNameA(page, cls, sizeof(cls));
  std::string window = std::string(cls) + " " + std::to_string(GetDlgCtrlID(page)) + " ";
  for (int id : {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL})
    window += IsWindowEnabled(GetDlgItem(frame, id)) ? "1" : "0";
  gHookCalls.push_back({true, type, frame, page, datum, "", PageStatus(), window});
  return 1;
}

// Presses a button of a window once the button is enabled, from a thread timer.
class BUTTONPRESSER {
 public:
  BUTTONPRESSER(HWND window, int id) : Window(window), Id(id) {
    Current = this;
    Timer = SetTimer(nullptr, 0, 15, Tick);
  }
  ~BUTTONPRESSER() {
    KillTimer(nullptr, Timer);
    Current = nullptr;
  }
  BUTTONPRESSER(const BUTTONPRESSER&) = delete;
  BUTTONPRESSER& operator=(const BUTTONPRESSER&) = delete;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    BUTTONPRESSER* self = Current;
    if (!self || self->Pressed || !self->Id || !IsWindowEnabled(GetDlgItem(self->Window, self->Id)))
      return;
    self->Pressed = true;
    TESTWIN::PressButton(self->Window, self->Id);
  }
  static BUTTONPRESSER* Current;
  HWND Window;
  int Id;
  bool Pressed = false;
  UINT_PTR Timer = 0;
};
BUTTONPRESSER* BUTTONPRESSER::Current = nullptr;

HANDLE gHeld = INVALID_HANDLE_VALUE;
void ReleaseHeldFile() {
  CloseHandle(gHeld);
  gHeld = INVALID_HANDLE_VALUE;
}

// A UTF-8 text in 16-bit form, for names outside the code page.
std::wstring Wide(const std::string& utf8) { return TESTFILES::WideOf(utf8); }

// Every file and folder below folder (UTF-8), relative to it in UTF-8, sorted: the names as
// the system's 16-bit calls see them (links entered).
std::vector<std::string> WideFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const TESTFILES::WALKENTRY& entry : TESTFILES::Walk(folder, true))
    found.push_back(entry.Relative);
  return found;
}

// The same for a folder in the process code page, with the names as the 8-bit calls give them.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : WideFiles(TESTFILES::Utf8OfAnsi(folder)))
    found.push_back(TESTFILES::AnsiOf(name));
  std::sort(found.begin(), found.end());
  return found;
}

// A file's bytes through its exact (UTF-8) name, or "<missing>".
std::string WideRead(const std::string& path) {
  FILE* f = _wfopen(Wide(path).c_str(), L"rb");
  if (!f) return "<missing>";
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}
bool WideWrite(const std::string& path, const std::string& bytes) {
  FILE* f = _wfopen(Wide(path).c_str(), L"wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A value of the uninstall entry as the system's 16-bit and 8-bit calls read it.
std::wstring RawWide(const std::string& key, const char* value) {
  HKEY h;
  const std::wstring path = Wide(std::string(UninstallEntry::KeyPath) + "\\" + key);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return L"<missing>";
  std::wstring text(32768, L'\0');
  DWORD size = (DWORD)(text.size() * 2), type = 0;
  const LONG rc = RegQueryValueExW(h, Wide(value).c_str(), nullptr, &type, (BYTE*)&text[0], &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return L"<missing>";
  text.resize(size / 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}
std::string RawAnsi(const std::string& key, const char* value) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallEntry::KeyPath) + "\\" + key).c_str(), 0,
                    KEY_READ, &h) != ERROR_SUCCESS)
    return "<missing>";
  std::string text(65536, '\0');
  DWORD size = (DWORD)text.size();
  const LONG rc = RegQueryValueExA(h, value, nullptr, nullptr, (BYTE*)&text[0], &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return "<missing>";
  text.resize(size);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

class CopyStepTest : public AssertLogTest {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    gResourceInstance = LoadLibraryExA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    Base() = cwd;
  }
  static std::string& Base() {
    static std::string base;
    return base;
  }

  void SetUp() override {
    AssertLogTest::SetUp();
    ASSERT_NE(gResourceInstance, nullptr);
    SetCurrentDirectoryA(Base().c_str());
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = TESTWIN::FreshDir(std::string("copy_") + info->name());
    Src = Dir + "\\installer";
    CreateDirectoryA(Src.c_str(), nullptr);
    Dest = Dir + "\\Program Files\\Product";  // missing: the copy makes it
    ServiceLog = Dir + "\\service.log";
    SetEnvironmentVariableA("NUVEXTEST_SERVICE_LOG", ServiceLog.c_str());
    SetEnvironmentVariableA("NUVEXTEST_SERVICE_STOPCODE", "0");
    SetCurrentDirectoryA(Src.c_str());
    gSettings = HASH();
    gSettings["AppName"] = "Testprodukt";
    gDestDir = Dest.c_str();
    gInstallMode = INSTALLMODE_OLDER;
    SavedHook = fpSetupHook;
    SavedNewHook = NewSetupHook;
    fpSetupHook = RecordSetupHook;
    NewSetupHook = RecordNewSetupHook;
    gHookCalls.clear();
  }
  void TearDown() override {
    fpSetupHook = SavedHook;
    NewSetupHook = SavedNewHook;
    SetCurrentDirectoryA(Base().c_str());
    if (!IniKey.empty()) UninstallEntry::Delete(STRING(IniKey.c_str()));
    SETUP::SetCopyWorkers(0);
    AssertLogTest::TearDown();
  }

  void Archive(const char* name, const std::vector<TESTZIPMEMBER>& members) {
    ASSERT_TRUE(TestWriteFile(Src + "\\" + name, TestZipWrite(members)));
  }
  void DestFile(const std::string& name, const std::string& bytes) {
    std::string path = Dest + "\\" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    MakeDirs(path.substr(0, path.find_last_of('\\')).c_str());
    ASSERT_TRUE(TestWriteFile(path, bytes));
  }
  std::string Read(const std::string& name) const { return TestReadFile(Dest + "\\" + name); }
  void UseUninstallEntry() {
    IniKey = REGTEST::UniqueName("NuvexCopyTest");
    gSettings["IniKey"] = IniKey.c_str();
  }
  std::string EntryValue(const char* value) {
    UninstallEntry entry(STRING(IniKey.c_str()));
    STRING text = entry.Read(value);
    return text.Buffer ? text.CharPtr() : "<missing>";
  }
  void InstallService(const char* stopcode) {
    SetEnvironmentVariableA("NUVEXTEST_SERVICE_STOPCODE", stopcode);
    CreateDirectoryA((Dir + "\\Program Files").c_str(), nullptr);
    CreateDirectoryA(Dest.c_str(), nullptr);
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_TESTSERVICE), Dest, "service.exe"));
  }

  // Runs the copy thread to its end while this thread dispatches messages and answers boxes.
  void Run(const std::vector<BOXANSWER>& answers = {}) {
    Windows.reset(new COPYWINDOWS);
    gHookPage = Windows->Page;
    BOXANSWERER answerer(answers);
    COPYTHREAD record = {Windows->Frame, Windows->Progress, Windows->Page};
    HANDLE thread = OSYS::CreateThread(SETUP::ActualCopy, &record);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WINDOW::WinWaitForSingleObject(thread, 30000), 1);
    EXPECT_EQ(OSYS::WaitThread(thread, 0), 1);
    WINDOW::WinProcessMessages(100);
    Boxes = answerer.Seen;
  }

  std::string Dir, Src, Dest, ServiceLog, IniKey;
  std::unique_ptr<COPYWINDOWS> Windows;
  std::vector<BOXSEEN> Boxes;
  SETUPHOOKPROC SavedHook = nullptr;
  NEWSETUPHOOKPROC SavedNewHook = nullptr;
};

TEST_F(CopyStepTest, ExtractsBothArchivesRecordsThemAndWaitsForNext) {
  Archive("setup.fil", {Member("bin/app.exe", std::string(5000, 'A')), Member("data/dummy.tmp", ""),
                        Member("readme.txt", "read me")});
  Archive("custom.fil", {Member("config\\custom.ini", "[custom]")});
  UseUninstallEntry();
  const std::string ext = "." + REGTEST::UniqueName("nvxcopy");
  const std::string cls = REGTEST::UniqueName("NvxCopy") + ".Doc";
  gSettings["FileTypes"] = (ext + ";" + cls + "=Copy test document;bin\\app.exe %1;bin\\app.exe,0").c_str();
  Run();

  EXPECT_EQ(Read("bin\\app.exe"), std::string(5000, 'A'));
  EXPECT_EQ(Read("readme.txt"), "read me");
  EXPECT_EQ(Read("config\\custom.ini"), "[custom]");
  EXPECT_EQ(GetFileAttributesA((Dest + "\\data").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(Read("data\\dummy.tmp"), "<missing>");
  EXPECT_EQ(EntryValue("UninstallFiles"), "bin/app.exe|readme.txt|config/custom.ini");
  EXPECT_EQ(EntryValue("UninstallRootClasses"), ext + "|" + cls);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  // The wizard is handed back: Next (default, focused) and Cancel, and the page says so.
  EXPECT_EQ(Windows->Status(), Language(IDS_COPY_DONE));
  EXPECT_FALSE(Windows->Enabled(IDC_FRAME_BACK));
  EXPECT_TRUE(Windows->Enabled(IDC_FRAME_NEXT));
  EXPECT_TRUE(Windows->Enabled(IDCANCEL));
  EXPECT_TRUE(GetWindowLongA(Windows->Button(IDC_FRAME_NEXT), GWL_STYLE) & BS_DEFPUSHBUTTON);
  EXPECT_EQ(Windows->Focused, std::vector<int>{IDC_FRAME_NEXT});
  EXPECT_TRUE(Windows->Commands.empty());
  ASSERT_FALSE(Windows->Positions.empty());
  EXPECT_EQ(Windows->Positions.back(), 100);

  // Hooks: type 7 while copying starts, then SetupHook 8 and NewSetupHook 8 after the entry.
  ASSERT_EQ(gHookCalls.size(), 3u);
  EXPECT_TRUE(gHookCalls[0].New);
  EXPECT_EQ(gHookCalls[0].Type, NEWHOOK_COPYSTART);
  EXPECT_EQ(gHookCalls[0].Frame, Windows->Frame);
  EXPECT_EQ(gHookCalls[0].Page, Windows->Progress);
  EXPECT_EQ(gHookCalls[0].Datum, 2);
  EXPECT_EQ(gHookCalls[0].Status, Language(IDS_COPY_BUSY));
  EXPECT_FALSE(gHookCalls[1].New);
  EXPECT_EQ(gHookCalls[1].Type, SETUPHOOK_COPYDONE);
  EXPECT_EQ(gHookCalls[1].Text, Dest);
  EXPECT_TRUE(gHookCalls[2].New);
  EXPECT_EQ(gHookCalls[2].Type, NEWHOOK_COPYENTRYWRITTEN);
  EXPECT_EQ(gHookCalls[2].Page, Windows->Progress);

  FILETYPES::Unregister(STRINGARRAY(STRING((ext + "|" + cls).c_str()), "|"));
}

TEST_F(CopyStepTest, ProtectedFilesStayFromSetupButAreReplacedFromCustom) {
  DestFile("config.ini", "user settings");
  DestFile("docs\\manual.txt", "annotated manual");
  gSettings["ProtectedFiles"] = "*.ini;the user's settings|docs\\manual.txt";
  Archive("setup.fil", {Member("config.ini", "shipped settings"), Member("docs/manual.txt", "manual"),
                        Member("other.ini", "new ini")});
  Archive("custom.fil", {Member("CONFIG.INI", "custom settings")});
  UseUninstallEntry();
  Run();

  EXPECT_EQ(Read("config.ini"), "custom settings");
  EXPECT_EQ(Read("docs\\manual.txt"), "annotated manual");
  EXPECT_EQ(Read("other.ini"), "new ini");  // protected, but there was none yet
  EXPECT_EQ(EntryValue("UninstallFiles"), "config.ini|docs/manual.txt|other.ini|CONFIG.INI");
  EXPECT_TRUE(Boxes.empty());
}

// The overwrite question: asked only for an existing file named in AskOverwrite, filled with
// the entry's description or the member's name, and obeyed.
struct OVERWRITECASE {
  const char* List;
  bool Exists;
  int Answer;
  const char* Shown;  // text expected in the question; null: no question
  const char* Result;
};

TEST_F(CopyStepTest, AskOverwriteQuestionDecidesAboutExistingFiles) {
  const OVERWRITECASE cases[] = {
      {"app.dat;the product's database", true, IDYES, "the product's database", "shipped data"},
      {"other.txt | APP.DAT", true, IDNO, "app.dat", "user data"},
      {"app.dat;the product's database", false, IDYES, nullptr, "shipped data"},
      {"other.txt", true, IDYES, nullptr, "shipped data"},
  };
  Archive("setup.fil", {Member("app.dat", "shipped data")});
  for (const OVERWRITECASE& c : cases) {
    SCOPED_TRACE(c.List);
    DeleteTree(Dest.c_str(), "*", true);
    if (c.Exists) DestFile("app.dat", "user data");
    gSettings["AskOverwrite"] = c.List;
    Run({{c.Answer, nullptr}});
    EXPECT_EQ(Read("app.dat"), c.Result);
    if (!c.Shown) {
      EXPECT_TRUE(Boxes.empty());
      continue;
    }
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, Language(IDS_OVERWRITE_TITLE));
    EXPECT_TRUE(Contains(Boxes[0].Text, c.Shown)) << Boxes[0].Text;
    EXPECT_TRUE(Windows->Enabled(IDC_FRAME_NEXT));
  }
}

TEST_F(CopyStepTest, AskOverwriteDoesNotApplyToCustomArchive) {
  DestFile("app.dat", "user data");
  gSettings["AskOverwrite"] = "app.dat";
  Archive("setup.fil", {Member("readme.txt", "x")});
  Archive("custom.fil", {Member("app.dat", "custom data")});
  Run();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Read("app.dat"), "custom data");
}

// A damaged member is told once (no retry): the copy is rolled back, nothing after it is done,
// the wizard offers only Back and Cancel, and the earlier installation's service runs again.
TEST_F(CopyStepTest, DamagedMemberIsToldOnceAndTheCopyRolledBack) {
  Archive("setup.fil", {Member("good.txt", "good"), Member("sub/deep/new.txt", "new"),
                        Member("bad.txt", "damaged", 0x5555), Member("after.txt", "after")});
  Archive("custom.fil", {Member("custom.txt", "custom")});
  gSettings["CopyToDest"] = "loose.txt";
  TestWriteFile(Src + "\\loose.txt", "loose");
  UseUninstallEntry();
  InstallService("0");
  Run();
  ASSERT_EQ(Boxes.size(), 1u);
  // Titled as the wizard is: the product's name for "NuVex".
  std::string title = Language(IDS_SETUP_TITLE);
  title.replace(title.find("NuVex"), 5, "Testprodukt");
  EXPECT_EQ(Boxes[0].Title, title);
  EXPECT_TRUE(Contains(Boxes[0].Text, "bad.txt")) << Boxes[0].Text;
  EXPECT_TRUE(Contains(Boxes[0].Text, "CRC-32")) << Boxes[0].Text;
  EXPECT_TRUE(Contains(Boxes[0].Text, Language(IDS_FAIL_DAMAGED).substr(0, 30))) << Boxes[0].Text;
  for (const char* file : {"good.txt", "sub\\deep\\new.txt", "bad.txt", "after.txt", "custom.txt",
                           "loose.txt"})
    EXPECT_EQ(Read(file), "<missing>") << file;
  EXPECT_EQ(GetFileAttributesA((Dest + "\\sub").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Files(Dest), std::vector<std::string>{"service.exe"});
  EXPECT_EQ(Windows->Status(), Language(IDS_COPY_ROLLEDBACK));
  EXPECT_TRUE(Windows->Enabled(IDC_FRAME_BACK));
  EXPECT_TRUE(Windows->Enabled(IDCANCEL));
  EXPECT_FALSE(Windows->Enabled(IDC_FRAME_NEXT));
  EXPECT_TRUE(Windows->Commands.empty());
  EXPECT_TRUE(SETUP::CopyFailed());
  EXPECT_EQ(EntryValue("UninstallFiles"), "<missing>");
  ASSERT_EQ(gHookCalls.size(), 1u);  // only type 7
  EXPECT_EQ(TESTWIN::LogLines(ServiceLog), "/STOP|Nuvex Service-Control|" + Dest + "\n" +
                                               "/START|Nuvex Service-Control|" + Dest + "\n");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// A failure's sentence and its detail (the system's reason, the archive's "member ..." text)
// stand apart, a blank line between them, in every language: the box, the /LOG record and an
// unattended run's record all take the text as it is formed here.
TEST_F(CopyStepTest, FailureTextsSetTheirDetailApartInEveryLanguage) {
  const HINSTANCE english = gResourceInstance;
  const STRING reason("setup.fil: member \"a.bin\": CRC-32 mismatch");
  for (const char* library :
       {"setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"}) {
    gResourceInstance = LoadLibraryExA((TESTWIN::BinDir() + "\\" + library).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(gResourceInstance, nullptr) << library;
    for (COPYFAILURE cause : {COPYFAIL_SPACE, COPYFAIL_DENIED, COPYFAIL_PATH, COPYFAIL_DAMAGED,
                              COPYFAIL_MISSING, COPYFAIL_OTHER}) {
      const std::string text = SETUP::CopyFailureText(cause, STRING("a.bin"), reason).CharPtr();
      const size_t at = text.find(reason.CharPtr());
      ASSERT_NE(at, std::string::npos) << library << " " << cause << ": " << text;
      ASSERT_GT(at, 3u) << text;
      EXPECT_EQ(text.substr(at - 2, 2), "\n\n") << library << " " << cause << ": " << text;
      EXPECT_TRUE(std::strchr(".!?:", text[at - 3]) != nullptr) << library << " " << text;
    }
    FreeLibrary(gResourceInstance);
  }
  gResourceInstance = english;
}

// An update that fails puts the earlier installation back: replaced files get their old
// bytes, new files and folders go, the uninstall entry keeps the earlier values, and no
// temporary file stays.
TEST_F(CopyStepTest, FailedUpdateRestoresTheEarlierInstallation) {
  DestFile("app.exe", "version 1");
  DestFile("docs\\manual.txt", "manual 1");
  SetFileAttributesA((Dest + "\\docs\\manual.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  UseUninstallEntry();
  {
    REGISTRY entry(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, IniKey.c_str(), REGISTRY_CREATE);
    ASSERT_TRUE(entry.Write("UninstallFiles", "app.exe|docs/manual.txt"));
    ASSERT_TRUE(entry.Write("DisplayVersion", "1.0"));
  }
  gSettings["AppVersion"] = "2.0";
  Archive("setup.fil", {Member("app.exe", "version 2"), Member("docs/manual.txt", "manual 2"),
                        Member("plugins/new.dll", "new")});
  Archive("custom.fil", {Member("app.exe", "custom"), Member("broken.txt", "x", 0x77)});
  Run();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Read("app.exe"), "version 1");
  EXPECT_EQ(Read("docs\\manual.txt"), "manual 1");
  EXPECT_TRUE(GetFileAttributesA((Dest + "\\docs\\manual.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Files(Dest), (std::vector<std::string>{"app.exe", "docs", "docs\\manual.txt"}));
  EXPECT_EQ(EntryValue("UninstallFiles"), "app.exe|docs/manual.txt");
  EXPECT_EQ(EntryValue("DisplayVersion"), "1.0");
  EXPECT_EQ(EntryValue("UninstallPath"), "<missing>");
}

// An update over an earlier installation in the same folder (compared as the system does)
// keeps in "UninstallFiles" the earlier items that it does not ship and that are still there,
// after its own list, so that the removal takes them too; names it ships under another case
// are not listed twice, an item the user deleted and one outside the folder are not kept. An
// update into another folder lists only its own files, and a failed update leaves the earlier
// list as it was.
struct UPDATECASE {
  const char* Name;
  const char* Folder;  // how the earlier entry names its folder
  bool Fails;
  bool Keeps;          // the earlier items that are still there stay listed
};

TEST_F(CopyStepTest, UpdateKeepsTheEarlierFilesThatAreStillThere) {
  const std::string greek = "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt";
  const std::string capitals = "\xCE\x95\xCE\x9B\xCE\x9B\xCE\x97\xCE\x9D\xCE\x99\xCE\x9A\xCE\x86.TXT";
  const std::string earlier =
      "app.exe|old/only.txt|old/|gone.txt|DOCS/MANUAL.TXT|" + capitals + "|../outside.txt";
  const std::string shipped = "app.exe|docs/manual.txt|" + greek;
  const UPDATECASE cases[] = {
      {"UninstallPath in capitals with a trailing separator", "path", false, true},
      {"folder of UninstallString", "command", false, true},
      {"another folder", "other", false, false},
      {"failed update", "path", true, false},
  };
  UseUninstallEntry();
  TESTZIPMEMBER named = Member(greek, "Greek 2");
  named.flags = 0x800;
  Archive("setup.fil", {Member("app.exe", "version 2"), Member("docs/manual.txt", "manual 2"), named});
  for (const UPDATECASE& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteTree((Dir + "\\Program Files").c_str(), "*", true);
    UninstallEntry::Delete(STRING(IniKey.c_str()));
    DeleteFileA((Src + "\\custom.fil").c_str());
    if (c.Fails) Archive("custom.fil", {Member("broken.txt", "x", 0x77)});
    DestFile("app.exe", "version 1");
    DestFile("old\\only.txt", "only in version 1");
    DestFile("docs\\manual.txt", "manual 1");
    ASSERT_TRUE(TestWriteFile(Dir + "\\Program Files\\outside.txt", "not the product's"));
    {
      REGISTRY entry(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, IniKey.c_str(), REGISTRY_CREATE);
      ASSERT_TRUE(entry.WriteUtf8("UninstallFiles", earlier.c_str()));
      std::string upper = Dest + "\\";
      std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
      const std::string command = "\"" + Dest + "\\Setup.exe\" -remove \"" + IniKey + "\"";
      const std::string folder = c.Folder;
      const std::string other = Dir + "\\Program Files\\Other";
      const char* value = folder == "command" ? "UninstallString" : "UninstallPath";
      const std::string text = folder == "path" ? upper : folder == "command" ? command : other;
      ASSERT_TRUE(entry.Write(value, text.c_str()));
    }
    Run();
    EXPECT_EQ(Boxes.size(), c.Fails ? 1u : 0u);
    EXPECT_EQ(Read("old\\only.txt"), "only in version 1");
    if (c.Fails) {
      EXPECT_EQ(EntryValue("UninstallFiles"), earlier);
      EXPECT_EQ(Read("app.exe"), "version 1");
      continue;
    }
    EXPECT_EQ(EntryValue("UninstallFiles"),
              c.Keeps ? shipped + "|old/only.txt|old/" : shipped);
    if (!c.Keeps) continue;
    // The removal takes the kept files and their folder too, and nothing outside the folder.
    gRemoveKey = IniKey.c_str();
    gInstalledDir = Dest.c_str();
    gRemoveUserData = false;
    STRINGARRAY left(8);
    SETUP::RemoveInstallation(nullptr, nullptr, left);
    EXPECT_EQ(left.NumItems(), 0);
    EXPECT_EQ(GetFileAttributesA(Dest.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(TestReadFile(Dir + "\\Program Files\\outside.txt"), "not the product's");
  }
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// Names outside the code page: files named in Greek, Cyrillic and Chinese by Info-ZIP zip (UTF-8
// names without the UTF-8 flag) and one named in code page 437 only by an MS-DOS writer.
const char* const kExactNames[] = {
    "readme.txt", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt",
    "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0",
    "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt",
    "\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2\xE5\xAD\x97\\\xE8\xAA\xAA\xE6\x98\x8E.txt",
    "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.txt", "\xCE\xB1\xC3\x9F\xCE\x93.txt"};
const char kGreek[] = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt";

// The archives of names outside the code page: Info-ZIP's as "setup.fil", and a "custom.fil"
// with the code page 437 name "\xE0\xE1\xE2" (alpha, sharp s, Gamma) and the given members.
void NamesArchives(const std::string& src, std::vector<TESTZIPMEMBER> custom) {
  ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_NAMES_ARCHIVE), src, "setup.fil"));
  custom.insert(custom.begin(), Member("\xE0\xE1\xE2.txt", "code page 437"));
  ASSERT_TRUE(TestWriteFile(src + "\\custom.fil", TestZipWrite(custom)));
}

// They are installed under their exact names, "UninstallFiles" lists them exactly (archive
// order, 16-bit text in the registry), and the removal finds and removes all of them and
// nothing else.
TEST_F(CopyStepTest, NamesOutsideTheCodePageSurviveInstallAndRemoval) {
  NamesArchives(Src, {});
  UseUninstallEntry();
  // A killed run's temporary file in a folder named outside the code page goes too.
  const std::string cyrillic = Dest + "\\" + kExactNames[2];
  MakeDirs(Dest.c_str());
  ASSERT_TRUE(CreateDirectoryW(Wide(cyrillic).c_str(), nullptr));
  ASSERT_TRUE(WideWrite(cyrillic + "\\~nvx99_1.tmp", "killed run"));
  Run();
  EXPECT_TRUE(Boxes.empty());
  std::vector<std::string> expected(std::begin(kExactNames), std::end(kExactNames));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(WideFiles(Dest), expected);
  EXPECT_EQ(WideRead(Dest + "\\" + kGreek), "Greek");
  EXPECT_EQ(WideRead(Dest + "\\" + kExactNames[3]), "Cyrillic");
  EXPECT_EQ(WideRead(Dest + "\\" + kExactNames[5]), "Chinese");
  EXPECT_EQ(WideRead(Dest + "\\" + kExactNames[7]), "code page 437");

  // The list: each archive's members in order, exact, "/" between folders.
  std::string list;
  ZIPREADER reader;
  ASSERT_EQ(reader.Open((Src + "\\setup.fil").c_str()), ZIP_OK);
  for (size_t i = 0; i < reader.Count(); i++) list += Str(reader.Member(i).exact) + "|";
  list += kExactNames[7];
  EXPECT_NE(list.find("\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0/\xD1\x84"), std::string::npos);
  EXPECT_EQ(EntryValue("UninstallFiles"), list);
  EXPECT_EQ(RawWide(IniKey, "UninstallFiles"), Wide(list));

  // A file of the user's beside them stays; everything listed goes, the folders too.
  const std::string mine = std::string("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC (mine).txt");
  ASSERT_TRUE(WideWrite(Dest + "\\" + mine, "the user's"));
  gRemoveKey = IniKey.c_str();
  gInstalledDir = Dest.c_str();
  gRemoveUserData = false;
  STRINGARRAY left(8);
  SETUP::RemoveInstallation(nullptr, nullptr, left);
  std::string noted;
  for (int i = 0; i < left.NumItems(); i++) noted += std::string(left.Get(i)->CharPtr()) + "\n";
  EXPECT_EQ(WideFiles(Dest), std::vector<std::string>{mine}) << noted;
  EXPECT_EQ(WideRead(Dest + "\\" + mine), "the user's");
  EXPECT_EQ(RawWide(IniKey, "UninstallFiles"), L"<missing>");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// The protection rule matches the name in the installer's code page ("*.ini"), but looks for
// the existing file under its exact name: a protected file named outside the code page stays
// at the install and at the removal.
TEST_F(CopyStepTest, ProtectedFileNamedOutsideTheCodePageStays) {
  const std::string omega = "\xCE\xA9mega.ini", text = "\xCE\xA9mega.txt";
  CreateDirectoryA((Dir + "\\Program Files").c_str(), nullptr);
  CreateDirectoryA(Dest.c_str(), nullptr);
  ASSERT_TRUE(WideWrite(Dest + "\\" + omega, "user settings"));
  TESTZIPMEMBER ini = Member(omega, "shipped"), txt = Member(text, "text");
  ini.flags = txt.flags = 0x800;
  Archive("setup.fil", {ini, txt});
  gSettings["ProtectedFiles"] = "*.ini";
  UseUninstallEntry();
  Run();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(WideRead(Dest + "\\" + omega), "user settings");
  EXPECT_EQ(WideRead(Dest + "\\" + text), "text");
  EXPECT_EQ(EntryValue("UninstallFiles"), omega + "|" + text);
  gRemoveKey = IniKey.c_str();
  gInstalledDir = Dest.c_str();
  gRemoveUserData = false;
  STRINGARRAY left(8);
  SETUP::RemoveInstallation(nullptr, nullptr, left);
  EXPECT_EQ(WideFiles(Dest), std::vector<std::string>{omega});
  EXPECT_EQ(WideRead(Dest + "\\" + omega), "user settings");
}

// A listed file named outside the code page that is in use at the removal is handed to the
// system under its exact name, to be deleted when it starts next.
TEST_F(CopyStepTest, NameOutsideTheCodePageInUseGoesAtTheNextStart) {
  TESTZIPMEMBER greek = Member(kGreek, "Greek");
  greek.flags = 0x800;
  Archive("setup.fil", {greek});
  UseUninstallEntry();
  Run();
  ASSERT_EQ(WideRead(Dest + "\\" + kGreek), "Greek");
  HANDLE held = CreateFileW(Wide(Dest + "\\" + kGreek).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  gRemoveKey = IniKey.c_str();
  gInstalledDir = Dest.c_str();
  gRemoveUserData = false;
  STRINGARRAY left(8);
  SETUP::RemoveInstallation(nullptr, nullptr, left);
  CloseHandle(held);
  EXPECT_TRUE(SETUP::RemovalNeedsRestart());
  // The system's list of moves at the next start, read in 16-bit form.
  HKEY session;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                          0, KEY_READ, &session),
            ERROR_SUCCESS);
  std::wstring moves(65536, L'\0');
  DWORD size = (DWORD)(moves.size() * 2);
  const LONG rc = RegQueryValueExW(session, L"PendingFileRenameOperations", nullptr, nullptr,
                                   (BYTE*)&moves[0], &size);
  RegCloseKey(session);
  ASSERT_EQ(rc, ERROR_SUCCESS);
  moves.resize(size / 2);
  EXPECT_NE(moves.find(Wide(Dest + "\\" + kGreek) + L'\0'), std::wstring::npos);
  REGTEST::DropPendingDeletions(Dest);
}

// A copy that fails takes them back: files and folders of this run go, a replaced file named
// outside the code page gets its earlier bytes.
TEST_F(CopyStepTest, FailedCopyRemovesNamesOutsideTheCodePage) {
  CreateDirectoryA((Dir + "\\Program Files").c_str(), nullptr);
  CreateDirectoryA(Dest.c_str(), nullptr);
  ASSERT_TRUE(WideWrite(Dest + "\\" + kGreek, "version 1"));
  NamesArchives(Src, {Member("broken.txt", "x", 0x77)});
  Run();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(WideFiles(Dest), std::vector<std::string>{kGreek});
  EXPECT_EQ(WideRead(Dest + "\\" + kGreek), "version 1");
}

// Names inside the code page are stored as the 8-bit calls stored them before: the value reads
// the same through both kinds of call as one written by the 8-bit path.
TEST_F(CopyStepTest, NamesInsideTheCodePageAreStoredAsBefore) {
  TESTZIPMEMBER utf8 = Member("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.txt", "1252");
  utf8.flags = 0x800;
  Archive("setup.fil", {utf8, Member("docs/\x9A" "bersicht.txt", "437")});  // Größe €, Übersicht
  UseUninstallEntry();
  Run();
  EXPECT_TRUE(Boxes.empty());
  const std::string ansi = "Gr\xF6\xDF" "e \x80.txt|docs/\xDC" "bersicht.txt";
  {
    REGISTRY entry(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, IniKey.c_str(), REGISTRY_CREATE);
    ASSERT_TRUE(entry.Write("AnsiWritten", ansi.c_str()));
  }
  EXPECT_EQ(RawAnsi(IniKey, "UninstallFiles"), ansi);
  EXPECT_EQ(RawWide(IniKey, "UninstallFiles"), RawWide(IniKey, "AnsiWritten"));
  // A list an earlier version wrote through the 8-bit calls reads as the exact names.
  {
    REGISTRY entry(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, IniKey.c_str(), REGISTRY_CREATE);
    ASSERT_TRUE(entry.Write("UninstallFiles", ansi.c_str()));
  }
  EXPECT_EQ(EntryValue("UninstallFiles"),
            "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.txt|docs/\xC3\x9C" "bersicht.txt");
}

// A copy that succeeds keeps no original and removes what a killed earlier run left.
TEST_F(CopyStepTest, SuccessLeavesNoTemporaryFiles) {
  DestFile("app.exe", "version 1");
  DestFile("~nvx1234_0.tmp", std::string(4096, 'k'));  // a killed run's half-written member
  DestFile("data\\~nvx99_7.tmp", "old");
  DestFile("data\\user.txt", "the user's");
  Archive("setup.fil", {Member("app.exe", "version 2"), Member("data/shipped.txt", "shipped")});
  Run();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(SETUP::CopyFailed());
  EXPECT_EQ(Read("app.exe"), "version 2");
  EXPECT_EQ(Files(Dest), (std::vector<std::string>{"app.exe", "data", "data\\shipped.txt",
                                                   "data\\user.txt"}));
}

// The uninstall entry is part of the copy: when it cannot be written (a key name longer than
// the system allows), the files go again and no entry stays; nor do the file types this new
// installation registered.
TEST_F(CopyStepTest, EntryThatCannotBeWrittenRollsTheCopyBack) {
  Archive("setup.fil", {Member("app.exe", "app")});
  gSettings["IniKey"] = std::string(300, 'K').c_str();
  const std::string ext = "." + REGTEST::UniqueName("nvxcopy");
  const std::string cls = REGTEST::UniqueName("NvxCopy") + ".Doc";
  gSettings["FileTypes"] = (ext + ";" + cls + "=Copy test document;app.exe %1;app.exe,0").c_str();
  Run();
  for (const std::string& key : {ext, cls}) {
    HKEY open = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &open), ERROR_SUCCESS)
        << key << " stays";
    if (open) RegCloseKey(open);
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Contains(Boxes[0].Text, "KKKK")) << Boxes[0].Text;
  EXPECT_EQ(Read("app.exe"), "<missing>");
  EXPECT_EQ(GetFileAttributesA(Dest.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(SETUP::CopyFailed());
  EXPECT_FALSE(UninstallEntry(STRING(std::string(300, 'K').c_str())).Exists());
}

// The same on an update: the entry exists but can only be read (its key refuses writes), so the
// copy goes back, and the file types stay, for they are the earlier version's and its entry
// still names them.
TEST_F(CopyStepTest, UpdateWhoseEntryCannotBeWrittenKeepsTheEarlierFileTypes) {
  DestFile("app.exe", "version 1");
  Archive("setup.fil", {Member("app.exe", "version 2")});
  UseUninstallEntry();
  const std::string ext = "." + REGTEST::UniqueName("nvxcopy");
  const std::string cls = REGTEST::UniqueName("NvxCopy") + ".Doc";
  gSettings["FileTypes"] = (ext + ";" + cls + "=Copy test document;app.exe %1;app.exe,0").c_str();
  // The earlier version: its file types and its entry naming them.
  FILETYPES::Register(SETUP::GetSetting(SETUPKEY::FileTypes), gDestDir);
  const std::string entryPath = std::string(UninstallEntry::KeyPath) + "\\" + IniKey;
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entryPath, "UninstallPath", Dest));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entryPath, "UninstallRootClasses",
                                 ext + "|" + cls));
  {
    REGTEST::READONLYKEY readonly(HKEY_LOCAL_MACHINE, entryPath);
    ASSERT_TRUE(readonly.Made()) << "the entry's key cannot be made to refuse writes";
    Run();
  }
  EXPECT_TRUE(SETUP::CopyFailed());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Contains(Boxes[0].Text, IniKey)) << Boxes[0].Text;
  EXPECT_EQ(Read("app.exe"), "version 1");
  for (const std::string& key : {ext, cls})
    EXPECT_TRUE(REGTEST::KeyExists(HKEY_CLASSES_ROOT, key)) << key << " is gone";
  EXPECT_EQ(EntryValue("UninstallRootClasses"), ext + "|" + cls);
  FILETYPES::Unregister(STRINGARRAY(STRING((ext + "|" + cls).c_str()), "|"));
}

TEST_F(CopyStepTest, RetryAfterTheFileIsReleasedSucceeds) {
  DestFile("inuse.dll", "running version");
  gHeld = CreateFileA((Dest + "\\inuse.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                      nullptr);
  ASSERT_NE(gHeld, INVALID_HANDLE_VALUE);
  Archive("setup.fil", {Member("inuse.dll", "new version"), Member("next.txt", "next")});
  UseUninstallEntry();
  Run({{IDYES, ReleaseHeldFile}});
  if (gHeld != INVALID_HANDLE_VALUE) ReleaseHeldFile();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Contains(Boxes[0].Text, "inuse.dll")) << Boxes[0].Text;
  EXPECT_TRUE(Contains(Boxes[0].Text, "Testprodukt")) << Boxes[0].Text;
  EXPECT_EQ(Read("inuse.dll"), "new version");
  EXPECT_EQ(Files(Dest), (std::vector<std::string>{"inuse.dll", "next.txt"}));
  EXPECT_EQ(Read("next.txt"), "next");
  EXPECT_EQ(EntryValue("UninstallFiles"), "inuse.dll|next.txt");
  EXPECT_TRUE(Windows->Enabled(IDC_FRAME_NEXT));
}

TEST_F(CopyStepTest, NoCopyCompleteMovesOnByItself) {
  Archive("setup.fil", {Member("a.txt", "a")});
  gSettings["NoCopyComplete"] = "1";
  Run();
  EXPECT_EQ(Windows->Commands, std::vector<int>{IDC_FRAME_NEXT});
  EXPECT_EQ(Windows->Status(), Language(IDS_COPY_BUSY));
  EXPECT_TRUE(Windows->Focused.empty());
  EXPECT_TRUE(Windows->Enabled(IDC_FRAME_NEXT));
  EXPECT_TRUE(Windows->Enabled(IDCANCEL));
}

// The service is stopped before and restarted after the copy, but only when it stopped.
TEST_F(CopyStepTest, ServiceIsRestartedOnlyWhenItStopped) {
  struct SERVICECASE {
    const char* StopCode;
    const char* Calls;
  };
  const SERVICECASE cases[] = {{"0", "/STOP\n/START\n"}, {"3", "/STOP\n"}};
  Archive("setup.fil", {Member("a.txt", "a")});
  for (const SERVICECASE& c : cases) {
    SCOPED_TRACE(c.StopCode);
    InstallService(c.StopCode);
    DeleteFileA(ServiceLog.c_str());
    Run();
    std::string expected;
    for (std::string call : {"/STOP", "/START"})
      if (Contains(c.Calls, call + "\n"))
        expected += call + "|Nuvex Service-Control|" + Dest + "\n";
    EXPECT_EQ(TESTWIN::LogLines(ServiceLog), expected);
    EXPECT_EQ(Read("a.txt"), "a");
  }
}

TEST_F(CopyStepTest, ProgressMovesWithTheBytesOfLargeMembers) {
  std::string big(4 << 20, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7 % 251);
  Archive("setup.fil", {Member("small.txt", "s"), Member("big.bin", big)});
  Archive("custom.fil", {Member("custom.bin", std::string(1 << 20, 'c'))});
  Run();
  // Member by member the bar would show only 0 (after the first byte) and 100; the reader's
  // progress inside the big member gives the steps in between.
  const std::vector<int>& p = Windows->Positions;
  ASSERT_FALSE(p.empty());
  for (size_t i = 1; i < p.size(); i++) EXPECT_LE(p[i - 1], p[i]) << i;
  EXPECT_EQ(p.front(), 0);
  EXPECT_EQ(p.back(), 100);
  EXPECT_GE(std::count_if(p.begin(), p.end(), [](int v) { return v > 0 && v < 100; }), 3);
  EXPECT_EQ(Read("big.bin"), big);
}

// An archive without data is no failure: nothing is reported to the user, it is extracted.
TEST_F(CopyStepTest, ArchiveOfEmptyMembersIsExtractedWithoutAReport) {
  Archive("setup.fil", {Member("logs/", ""), Member("logs/empty.log", "")});
  Run();
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Windows->Positions, std::vector<int>{100});
  EXPECT_EQ(Read("logs\\empty.log"), "");
  EXPECT_TRUE(Windows->Enabled(IDC_FRAME_NEXT));
}

// An archive that went missing after the start is a failure of the copy, told once, never an
// assertion; nothing is installed from the other archive.
TEST_F(CopyStepTest, MissingSetupArchiveFailsTheCopy) {
  Archive("custom.fil", {Member("custom.txt", "custom")});
  UseUninstallEntry();
  Run();
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Contains(Boxes[0].Text, "setup.fil")) << Boxes[0].Text;
  EXPECT_EQ(Read("custom.txt"), "<missing>");
  EXPECT_EQ(GetFileAttributesA(Dest.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((Dir + "\\Program Files").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(EntryValue("UninstallFiles"), "<missing>");
  EXPECT_FALSE(Windows->Enabled(IDC_FRAME_NEXT));
  EXPECT_TRUE(SETUP::CopyFailed());
}

TEST_F(CopyStepTest, CopyToDestReplacesReadOnlyFiles) {
  Archive("setup.fil", {Member("a.txt", "a")});
  TestWriteFile(Src + "\\loose.txt", "new loose");
  MakeDirs((Src + "\\tools").c_str());
  TestWriteFile(Src + "\\tools\\helper.txt", "helper");
  DestFile("loose.txt", "old loose");
  SetFileAttributesA((Dest + "\\loose.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  gSettings["CopyToDest"] = " | loose.txt | tools\\helper.txt ";
  Run();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Read("loose.txt"), "new loose");
  EXPECT_EQ(Read("tools\\helper.txt"), "helper");
  EXPECT_FALSE(GetFileAttributesA((Dest + "\\loose.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Files(Dest), (std::vector<std::string>{"a.txt", "loose.txt", "tools",
                                                   "tools\\helper.txt"}));
  EXPECT_TRUE(Windows->Enabled(IDC_FRAME_NEXT));
}

// A loose file that cannot be copied fails the copy like a member: missing from the package,
// or held by another program (asked about; No gives up). The earlier loose file stays whole.
struct LOOSECASE {
  const char* Entry;
  bool Hold;        // the target is held open without sharing
  int Answer;       // to the first box
  const char* Shown;  // part of the box's text
};

TEST_F(CopyStepTest, LooseFileFailureFailsTheCopy) {
  const LOOSECASE cases[] = {
      {"missing.txt", false, IDOK, "missing or cannot be read"},
      {"loose.txt", true, IDNO, "Close any program"},
  };
  TestWriteFile(Src + "\\loose.txt", std::string(100000, 'n'));
  Archive("setup.fil", {Member("a.txt", "a")});
  for (const LOOSECASE& c : cases) {
    SCOPED_TRACE(c.Entry);
    DeleteTree(Dest.c_str(), "*", true);
    DestFile("loose.txt", "old loose");
    gSettings["CopyToDest"] = c.Entry;
    if (c.Hold)
      gHeld = CreateFileA((Dest + "\\loose.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          0, nullptr);
    Run({{c.Answer, nullptr}});
    if (gHeld != INVALID_HANDLE_VALUE) ReleaseHeldFile();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Contains(Boxes[0].Text, c.Entry)) << Boxes[0].Text;
    EXPECT_TRUE(Contains(Boxes[0].Text, c.Shown)) << Boxes[0].Text;
    EXPECT_EQ(Read("loose.txt"), "old loose");
    EXPECT_EQ(Files(Dest), std::vector<std::string>{"loose.txt"});
    EXPECT_TRUE(SETUP::CopyFailed());
    EXPECT_FALSE(Windows->Enabled(IDC_FRAME_NEXT));
  }
}

// Many members in folders, of varied sizes (every 50th a large one), with a "dummy.tmp" in
// every tenth folder; names lists the members that go into "UninstallFiles", in order.
std::vector<TESTZIPMEMBER> ManyMembers(size_t count, std::string* names) {
  std::vector<TESTZIPMEMBER> members;
  for (size_t i = 0; i < count; i++) {
    const std::string folder = "f" + std::to_string(i / 10) + "/";
    if (i % 100 == 0) members.push_back(Member(folder + "dummy.tmp", ""));
    const std::string name = folder + "m" + std::to_string(i) + ".txt";
    const size_t size = i % 50 == 7 ? 300000 : 1 + i * 37 % 2000;
    std::string data(size, (char)('a' + i % 26));
    data.replace(0, std::min(size, name.size()), name.substr(0, size));
    members.push_back(Member(name, data));
    if (names) *names += (names->empty() ? "" : "|") + name;
  }
  return members;
}

// Whatever the number of workers, the members are recorded in archive order, the dummies make
// only their folders and every file holds its member.
TEST_F(CopyStepTest, ManyMembersAreRecordedInArchiveOrderWithAnyNumberOfWorkers) {
  std::string names;
  const std::vector<TESTZIPMEMBER> members = ManyMembers(400, &names);
  Archive("setup.fil", members);
  Archive("custom.fil", {Member("custom/a.txt", "a"), Member("custom/b.txt", "b")});
  UseUninstallEntry();
  for (int workers : {1, 2, 4, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    DeleteTree(Dest.c_str(), "*", true);
    SETUP::SetCopyWorkers(workers);
    Run();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(SETUP::CopyFailed());
    EXPECT_EQ(EntryValue("UninstallFiles"), names + "|custom/a.txt|custom/b.txt");
    for (const TESTZIPMEMBER& m : members) {
      if (!m.data.empty()) {
        ASSERT_EQ(Read(m.name), m.data) << m.name;
      }
    }
    EXPECT_EQ(Read("f0\\dummy.tmp"), "<missing>");
    EXPECT_EQ(Files(Dest).size(), 40u + 400u + 3u);  // folders, files, custom and its two
    const std::vector<int>& p = Windows->Positions;
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    EXPECT_EQ(p.back(), 100);
  }
}

// Workers write new files only: an update into a folder that holds files goes in order, a new
// installation on the workers (with more than one processor), as the log tells.
TEST_F(CopyStepTest, AnUpdateIntoAFullFolderIsExtractedInOrder) {
  static const struct {
    const char* Name;
    bool Update;
  } kCases[] = {{"new installation", false}, {"update", true}};
  Archive("setup.fil", ManyMembers(40, nullptr));
  const std::string log = Dir + "\\copy.log";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (!c.Update && SYSPORT::ProcessorCount() < 2) continue;  // one processor: always in order
    DeleteTree(Dest.c_str(), "*", true);
    if (c.Update) DestFile("earlier.txt", "version 1");
    DeleteFileA(log.c_str());
    ASSERT_TRUE(LogitSetup(("/LOGIT:" + log).c_str()));
    Run();
    LogitSetup("/LOGITCLOSE");
    EXPECT_FALSE(SETUP::CopyFailed());
    const std::string text = TestReadFile(log);
    const bool inOrder = text.find("setup.fil extracted in order") != std::string::npos;
    const bool onWorkers = text.find("setup.fil extracted by ") != std::string::npos;
    EXPECT_EQ(inOrder, c.Update) << text.substr(0, 2000);
    EXPECT_EQ(onWorkers, !c.Update);
    if (c.Update) {
      EXPECT_NE(text.find("in order (an update: the folder holds files)"), std::string::npos);
    }
    EXPECT_EQ(Read("f0\\dummy.tmp"), "<missing>");
  }
}

// A failure anywhere, told once, rolls back what every worker wrote, members finished after
// it included: new files and folders go, replaced files get their bytes back, nothing of the
// installer's own stays. A file in use whose retry is declined stops the copy the same way.
struct LATEFAILURE {
  const char* Name;
  size_t At;     // the member that fails
  bool InUse;    // held open without sharing (else its data is damaged)
  int Workers;
};

TEST_F(CopyStepTest, AFailureAnywhereRollsBackWhatEveryWorkerWrote) {
  const LATEFAILURE cases[] = {
      {"damaged member in the middle", 200, false, 4},
      {"damaged last member", 399, false, 8},
      {"file in use, retry declined", 250, true, 4},
  };
  for (const LATEFAILURE& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteTree(Dest.c_str(), "*", true);
    std::vector<TESTZIPMEMBER> members = ManyMembers(400, nullptr);
    // An earlier installation: every 30th member's file, and the failing one's.
    std::vector<std::pair<std::string, std::string>> earlier;
    for (size_t i = 1; i < members.size(); i += 30)
      if (!Contains(members[i].name, "dummy")) earlier.push_back({members[i].name, "earlier"});
    const size_t failing = c.At + c.At / 100 + 1;  // its index with the dummies before it
    if (c.InUse) earlier.push_back({members[failing].name, "held"});
    if (!c.InUse) members[failing].crcXor = 0x1234;
    for (const auto& file : earlier) DestFile(file.first, file.second);
    const std::vector<std::string> before = Files(Dest);
    Archive("setup.fil", members);
    UseUninstallEntry();
    if (c.InUse) {
      std::string held = Dest + "\\" + members[failing].name;
      std::replace(held.begin(), held.end(), '/', '\\');
      gHeld = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(gHeld, INVALID_HANDLE_VALUE);
    }
    SETUP::SetCopyWorkers(c.Workers);
    Run({{IDNO, nullptr}});
    if (gHeld != INVALID_HANDLE_VALUE) ReleaseHeldFile();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Contains(Boxes[0].Text, "m" + std::to_string(c.At) + ".txt")) << Boxes[0].Text;
    EXPECT_TRUE(SETUP::CopyFailed());
    EXPECT_EQ(Files(Dest), before);
    for (const auto& file : earlier) EXPECT_EQ(Read(file.first), file.second) << file.first;
    EXPECT_EQ(EntryValue("UninstallFiles"), "<missing>");
    EXPECT_FALSE(Windows->Enabled(IDC_FRAME_NEXT));
    UninstallEntry::Delete(STRING(IniKey.c_str()));
  }
}

// A member that the overwrite question names is asked about on the copy thread, in order,
// while the workers go on with the others; until the answer no worker writes its file. A
// protected member's existing file stays, whatever the workers do around it.
std::string gAsked;
std::string gAskedHeld;
void LookAtTheAskedFile() { gAskedHeld = TestReadFile(gAsked); }

TEST_F(CopyStepTest, QuestionIsAskedInOrderWhileWorkersRun) {
  std::string names;
  const std::vector<TESTZIPMEMBER> members = ManyMembers(300, &names);
  Archive("setup.fil", members);
  UseUninstallEntry();
  const std::string asked = members[151].name, kept = members[60].name;
  gAsked = Dest + "\\" + asked;
  std::replace(gAsked.begin(), gAsked.end(), '/', '\\');
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    DeleteTree(Dest.c_str(), "*", true);
    DestFile(asked, "user data");
    DestFile(kept, "protected data");
    gSettings["AskOverwrite"] = (asked + ";the product's table").c_str();
    gSettings["ProtectedFiles"] = kept.c_str();
    gAskedHeld.clear();
    SETUP::SetCopyWorkers(8);
    Run({{answer, LookAtTheAskedFile}});
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Contains(Boxes[0].Text, "the product's table")) << Boxes[0].Text;
    EXPECT_EQ(gAskedHeld, "user data") << "written before the answer";
    EXPECT_EQ(Read(asked), answer == IDYES ? members[151].data : "user data");
    EXPECT_EQ(Read(kept), "protected data");
    EXPECT_EQ(EntryValue("UninstallFiles"), names);
    EXPECT_FALSE(SETUP::CopyFailed());
    EXPECT_EQ(Read(members.back().name), members.back().data);
  }
}

// The copy page in the real wizard frame: a progress bar takes the placeholder's place, the
// buttons are off while the thread runs, the page returns what the user (or the thread) chose
// and the bar is gone afterwards.
const int kCopyTestPage = 30101;  // copypage_test.rc

struct PAGECASE {
  const char* NoCopyComplete;
  uint32_t Damage;  // of the second member's CRC
  int Press;        // button the user presses once it is enabled; 0: none
  int Code;
};

TEST_F(CopyStepTest, CopyPageRunsTheCopyInsideTheFrame) {
  const PAGECASE cases[] = {
      {"1", 0, 0, NAV_NEXT},
      {"0", 0, IDC_FRAME_NEXT, NAV_NEXT},
      {"0", 0x77, IDC_FRAME_BACK, NAV_BACK},
  };
  for (const PAGECASE& c : cases) {
    SCOPED_TRACE(c.Press);
    DeleteTree(Dest.c_str(), "*", true);
    Archive("setup.fil", {Member("a.txt", "a"), Member("b.txt", "b", c.Damage)});
    gSettings["NoCopyComplete"] = c.NoCopyComplete;
    gHookCalls.clear();
    SETUPDIALOGBOX frame("Copy test", "Cancel?", -1);
    DATADIALOG* page = frame.ShowPage(kCopyTestPage, GetModuleHandleA(nullptr), "Copying", "The files");
    ASSERT_NE(page, nullptr);
    gHookPage = page->hWnd;
    int code;
    {
      BUTTONPRESSER presser(frame.hWnd, c.Press);
      BOXANSWERER answerer({{IDNO, nullptr}});
      code = SETUP::CopyPage(&frame, page);
    }
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(Read("a.txt"), c.Damage ? "<missing>" : "a");
    EXPECT_EQ(Read("b.txt"), c.Damage ? "<missing>" : "b");
    ASSERT_FALSE(gHookCalls.empty());
    EXPECT_EQ(gHookCalls[0].Type, NEWHOOK_COPYSTART);
    EXPECT_EQ(gHookCalls[0].Window, "msctls_progress32 901 000");
    EXPECT_EQ(GetDlgItem(page->hWnd, IDC_PAGE_PROGRESS), nullptr);
    frame.ClosePage();
  }
}

}  // namespace
