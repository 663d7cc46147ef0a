// osys_test_support: shared helpers of the OSYS tests, see the header.
#include "osys_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

std::string TestProgramDir() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
  std::string path(buf, n);
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string ChildPath() { return TestProgramDir() + "osys_child.exe"; }

std::string RunCaptured(const std::string& cmdline, DWORD* exitcode) {
  char temp[MAX_PATH], file[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  GetTempFileNameA(temp, "nvx", 0, file);
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(cmdline.begin(), cmdline.end());
  line.push_back(0);
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                     &pi)) {
    WaitForSingleObject(pi.hProcess, 30000);
    if (exitcode) GetExitCodeProcess(pi.hProcess, exitcode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(out);
  std::string text = ReadFileText(file);
  DeleteFileA(file);
  return text;
}

std::string RegQueryText(const std::string& key, const std::string& name, const char* view,
                         bool* found) {
  *found = false;
  std::string output =
      RunCaptured("reg.exe query \"" + key + "\" /v \"" + name + "\" " + view);
  // Lines of the form "    <name>    REG_SZ    <data>".
  size_t pos = 0;
  while (pos < output.size()) {
    size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::string lead = "    " + name + "    ";
    if (line.size() < lead.size() || lstrcmpiA(line.substr(0, lead.size()).c_str(), lead.c_str()))
      continue;
    size_t type = line.find("    ", lead.size());
    if (type == std::string::npos) continue;
    *found = true;
    return line.substr(type + 4);
  }
  return std::string();
}

std::string ReadFileText(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

std::string RecordField(const std::string& record, const std::string& key) {
  std::string lead = key + "=";
  size_t pos = record.find(lead);
  if (pos != 0 && pos != std::string::npos) pos = record.find("\n" + lead);
  if (pos == std::string::npos) return "<missing>";
  if (record[pos] == '\n') pos++;
  pos += lead.size();
  size_t end = record.find('\n', pos);
  return record.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string UniqueName(const char* prefix) {
  static LONG counter = 0;
  char buf[128];
  std::snprintf(buf, sizeof(buf), "%s%lu_%ld", prefix, GetCurrentProcessId(),
                InterlockedIncrement(&counter));
  return buf;
}

bool MakeFolders(const std::string& path) {
  for (size_t i = 3; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '\\') {
      std::string part = path.substr(0, i);
      if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    }
  }
  return true;
}
