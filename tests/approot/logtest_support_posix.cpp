// logtest_support (POSIX): see the header.
#include "tests/approot/logtest_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace LOGTEST {

std::string ProgramPath() {
  char path[PATH_MAX];
  // readlink does not terminate the string, so the result is built from the returned length; a
  // failure gives an empty path.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return std::string(path, n > 0 ? n : 0);
}

long long FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

std::string DefaultLogPath() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof(cwd))) return "";
  setenv("HOME", cwd, 1);
  return std::string(cwd) + "/NuVex_TEST_APPROOT_LOGlogit.log";
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
void Remove(const std::string& path) { unlink(path.c_str()); }

std::string FindFile(const std::string& prefix) {
  std::string found;
  if (DIR* d = opendir(".")) {
    // With several matches the last one in directory order is returned, and that order is not
    // sorted.
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found = e->d_name;
    closedir(d);
  }
  return found;
}

STDERRTOFILE::STDERRTOFILE(const std::string& file) {
  // The duplicate keeps the old target open while descriptor 2 points to the file.
  saved = dup(2);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, 2);
  // Descriptor 2 now refers to the file by itself, so the first descriptor is no longer needed.
  close(fd);
}

STDERRTOFILE::~STDERRTOFILE() {
  dup2((int)saved, 2);
  close((int)saved);
}

bool STDERRTOFILE::WriteThrough(const char* text) {
  size_t n = std::strlen(text);
  // A partial write counts as a failure.
  return write(2, text, n) == (ssize_t)n;
}

}  // namespace LOGTEST
