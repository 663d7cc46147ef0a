// filecase: the shared fixture of the FILENAME tests.
#include "tests/support/filecase.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/testfiles.h"

namespace {

typedef char*(__cdecl* UNIXNAMEFN)(const wchar_t*);

// Wine's kernel32 exports this function and that of Windows does not, so a null result also tells
// OnWine that the tests run on Windows.
UNIXNAMEFN UnixNameFunction() {
  return reinterpret_cast<UNIXNAMEFN>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

// Gives "" outside Wine, when the path does not fit 1024 wide characters with its null, or when
// Wine finds no Unix name.
std::string UnixName(const std::string& path) {
  UNIXNAMEFN fn = UnixNameFunction();
  if (!fn) return "";
  wchar_t wide[1024];
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 1024)) return "";
  char* unix = fn(wide);
  if (!unix) return "";
  std::string result(unix);
  // Wine allocates the name on the process heap and leaves it to the caller, so it is freed once
  // copied.
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Starts a Unix program (Wine starts it like a Windows one, but its handle cannot be waited
// for) and waits until done() holds, at most five seconds.
template <class DONE>
bool RunUnix(const std::string& cmdline, DONE done) {
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  std::string line = cmdline;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int i = 0; i < 500 && !done(); i++) Sleep(10);
  return done();
}

// Marks each entry by its last character: "@" for a link, "\" for a folder, nothing for a file.
// Links are not entered, so one that points back to a parent cannot cause endless recursion.
// RemoveAll depends on these marks.
void ListInto(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    // In a do loop continue jumps to the condition, so FindNextFileA still moves on.
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      out.push_back(prefix + name + "@");
    } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.push_back(prefix + name + "\\");
      ListInto(dir + "\\" + name, prefix + name + "\\", out);
    } else {
      out.push_back(prefix + name);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

void FileCase::SetUp() {
  AssertLogTest::SetUp();
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterized tests have slashes in their names: suite "Files/Case" with test "Opens/0" gives
  // the one folder "Files_Case_Opens_0".
  std::replace(name.begin(), name.end(), '/', '_');
  Dir = std::string(cwd) + "\\" + name;
  // A folder left by an interrupted run would make CreateDirectoryA fail.
  RemoveAll(Dir);
  ASSERT_TRUE(CreateDirectoryA(Dir.c_str(), nullptr)) << Dir;
}

void FileCase::TearDown() {
  RemoveAll(Dir);
}

bool FileCase::Write(const std::string& path, const std::string& bytes) {
  // Makes the missing parent folders, starting behind the drive's "C:\": for "C:\a\b\f.txt" first
  // "C:\a", then "C:\a\b". Failures are ignored because the folder may exist already; fopen shows
  // whether the path is usable.
  for (size_t i = 3; (i = path.find('\\', i)) != std::string::npos; i++)
    CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only there.
  return std::fclose(f) == 0 && ok;
}

std::string FileCase::Read(const std::string& path) {
  return TESTFILES::ReadFileBytes(path, "<missing>");
}

bool FileCase::IsFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileCase::IsDir(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> FileCase::Listing(const std::string& dir) {
  std::vector<std::string> out;
  ListInto(dir, "", out);
  // The order in which the system lists a folder depends on the file system. Sorting also puts a
  // folder before its contents, as "a\" is the beginning of "a\f", and RemoveAll relies on that.
  std::sort(out.begin(), out.end());
  return out;
}

bool FileCase::OnWine() { return UnixNameFunction() != nullptr; }

bool FileCase::MakeFolderLink(const std::string& link, const std::string& target) {
  if (OnWine()) {
    std::string unixtarget = UnixName(target);
    // The link does not exist yet: name it through its folder.
    size_t cut = link.rfind('\\');
    std::string unixlink = UnixName(link.substr(0, cut)) + "/" + link.substr(cut + 1);
    RunUnix("Z:\\bin\\ln -s \"" + unixtarget + "\" \"" + unixlink + "\"",
            [&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
  } else {
    CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
  }
  // The attributes decide for both branches, so a failed link creation shows up here as false.
  DWORD a = GetFileAttributesA(link.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool FileCase::MakeFileLink(const std::string& link, const std::string& target) {
  // Serves both as the end of the wait for ln and as the result of the function.
  auto listed = [&] {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(link.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
  };
  if (OnWine()) {
    const size_t cut = link.rfind('\\');
    const std::string unixlink = UnixName(link.substr(0, cut)) + "/" + link.substr(cut + 1);
    RunUnix("Z:\\bin\\ln -s \"" + UnixName(target) + "\" \"" + unixlink + "\"", listed);
  } else {
    CreateSymbolicLinkA(link.c_str(), target.c_str(), 0);
  }
  return listed();
}

void FileCase::RemoveAll(const std::string& dir) {
  if (GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (OnWine()) {
    // rm never follows a link; Wine cannot remove a Unix link through Win32.
    RunUnix("Z:\\bin\\rm -rf \"" + UnixName(dir) + "\"",
            [&] { return GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES; });
    return;
  }
  std::vector<std::string> entries = Listing(dir);
  // Backwards through the sorted list, contents go before their folder: "a\", "a\f", "b" are
  // removed as "b", "a\f", "a\". RemoveDirectoryA needs this, since it refuses a folder that is
  // not empty.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::string p = dir + "\\" + *it;
    char last = p.back();
    if (last == '@' || last == '\\') {
      // The mark belongs to the listing and not to the name. For a folder link RemoveDirectoryA
      // removes the link and leaves the target's contents alone.
      p.pop_back();
      RemoveDirectoryA(p.c_str());
    } else {
      // DeleteFileA refuses read-only files, so the attribute is cleared first.
      SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(p.c_str());
    }
  }
  RemoveDirectoryA(dir.c_str());
}
