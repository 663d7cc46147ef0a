// smtpserver: starting, watching and stopping the tests' SMTP server (smtpserver.h).
#include "tests/support/smtpserver.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Starts the SMTP script as a child process and from then on exchanges only files with it. The
// constructor waits for "port", Messages and Commands read what the server has written so far, and
// the destructor creates "stop" and waits for "stopped". Nothing is cached, so each call reads the
// folder afresh. What a test wants to keep must be fetched before the object goes, because the
// destructor deletes the files.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

SMTPSERVER::SMTPSERVER(const std::string& mode, const std::string& user, const std::string& password,
                       int port) {
  static int serial = 0;
  const char* source = std::getenv("NUVEX_TEST_SOURCE");
  if (!source) {
    error = "NUVEX_TEST_SOURCE not set";
    return;
  }
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // Process ids repeat between runs: the start time keeps folders of earlier runs apart.
  std::string name = "smtp-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(GetTickCount64()) + "-" + std::to_string(++serial);
  folder = std::string(cwd) + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  // The Unix form of the folder: the working folder is below the build tree's scratch folder.
  std::string cwdtext(cwd);
  std::string unixfolder;
  // Drive Z: stands for the Unix root, so Z:\build\t becomes /build/t by cutting two characters
  // and turning the slashes.
  if (cwdtext.size() > 2 && (cwdtext[0] == 'Z' || cwdtext[0] == 'z') && cwdtext[1] == ':') {
    unixfolder = cwdtext.substr(2) + "/" + name;
    for (char& c : unixfolder)
      if (c == '\\') c = '/';
  } else {
    error = "the working folder is not on drive Z:";
    return;
  }
  // Debian's python3 (with aiosmtpd), started as a Linux process: it gets Unix paths.
  const std::string command = "Z:\\usr\\bin\\python3 \"" + std::string(source) + "/tests/support/smtpserver.py\" \"" +
            unixfolder + "\" " + std::to_string(port) + " " + mode +
            (user.empty() ? "" : " \"" + user + "\" \"" + password + "\"");
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // CreateProcessA wants a writable command line that ends in NUL, which the const string can't
  // give.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error = "python3 could not be started";
    return;
  }
  // Closing the handles does not end the server; from here on only its files tell how it is doing.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string portfile = folder + "\\port";
  // 300 sleeps of 50 ms make a limit of about 15 s.
  for (int i = 0; i < 300 && !Exists(portfile); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string reported = ReadFile(portfile);
  if (reported.empty()) {
    error = "the SMTP server did not start";
  } else if (reported.rfind("error", 0) == 0) {
    // The reported text stays in front of the log, because BindFailed looks for "error:" at the
    // start.
    error = reported;
    const std::string log = ReadFile(folder + "\\server.log");
    if (!log.empty()) error += log;
  } else {
    listening = true;
  }
}

SMTPSERVER::~SMTPSERVER() {
  // Empty only when the constructor left before it chose a folder.
  if (folder.empty()) return;
  std::ofstream(folder + "\\stop").put('x');
  // Only a server that reported its port is waited for, about 10 s at most; otherwise there may be
  // none to answer.
  if (listening)
    for (int i = 0; i < 200 && !Exists(folder + "\\stopped"); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The folder goes with the server.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> SMTPSERVER::Messages() const {
  std::vector<std::string> messages;
  // Numbers start at 1 and the first missing file ends the list, so mail-3.eml is not seen while
  // mail-2.eml is absent.
  for (int i = 1;; i++) {
    const std::string path = folder + "\\mail-" + std::to_string(i) + ".eml";
    if (!Exists(path)) break;
    messages.push_back(ReadFile(path));
  }
  return messages;
}

std::vector<std::string> SMTPSERVER::WaitMessages(size_t n, int ms) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::vector<std::string> messages = Messages();
  // The folder has been read once already, so ms = 0 still gives what is there. When the time is
  // up the list may be shorter than n.
  while (messages.size() < n && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    messages = Messages();
  }
  return messages;
}

std::vector<std::string> SMTPSERVER::Commands() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(folder + "\\commands.txt"));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}
