// write_files: the peer of copy_extract in bench/run_copy_wine.sh. It writes the files of a
// manifest (lines "size name", "/" between folders) below a folder from one buffer in memory,
// with plain CreateDirectoryA, CreateFileA, WriteFile and CloseHandle: the least any
// extraction must do on this system. Prints the same figures as copy_extract. With THREADS
// above 1 the folders are made first and that many threads then write the files, taking the
// next one from a shared counter: the parallel floor that extraction on workers is held to.
//
//   write_files MANIFEST FOLDER [THREADS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/win_memory.h"
#include "framework/osys/sysport.h"

namespace {

struct FILEITEM {
  std::string path;  // below the folder, "\" between folders
  DWORD size;
};

bool ReadManifest(const char* name, const std::string& folder, std::vector<FILEITEM>& items) {
  FILE* f = std::fopen(name, "r");
  if (!f) return false;
  char line[1024];
  unsigned long size;
  while (std::fgets(line, sizeof line, f)) {
    char* space = std::strchr(line, ' ');
    if (!space || std::sscanf(line, "%lu", &size) != 1) continue;
    std::string path = folder + "\\" + std::string(space + 1, std::strcspn(space + 1, "\r\n"));
    for (char& c : path)
      if (c == '/') c = '\\';
    items.push_back({path, (DWORD)size});
  }
  std::fclose(f);
  return true;
}

// Creates the folders of path from position from on, each once.
bool MakeFolders(const std::string& path, size_t from, std::set<std::string>& made) {
  for (size_t i = path.find('\\', from); i != std::string::npos; i = path.find('\\', i + 1)) {
    std::string folder = path.substr(0, i);
    if (!made.insert(folder).second) continue;
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

// The files for the writer threads: each takes the next index until none is left.
struct SHARED {
  const std::vector<FILEITEM>* items;
  const std::vector<char>* data;
  volatile LONG next;
  volatile LONG failed;
};

bool WriteOne(const FILEITEM& item, const std::vector<char>& data) {
  HANDLE h = CreateFileA(item.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, data.data(), item.size, &written, nullptr) &&
            written == item.size;
  if (h != INVALID_HANDLE_VALUE) ok = CloseHandle(h) && ok;
  if (!ok) std::fprintf(stderr, "\nwrite_files: cannot write %s\n", item.path.c_str());
  return ok;
}

DWORD WINAPI Writer(void* argument) {
  SHARED& shared = *static_cast<SHARED*>(argument);
  for (;;) {
    const LONG index = InterlockedIncrement(&shared.next) - 1;
    if (index >= (LONG)shared.items->size()) return 0;
    if (!WriteOne((*shared.items)[index], *shared.data)) InterlockedExchange(&shared.failed, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: write_files MANIFEST FOLDER [THREADS]\n");
    return 2;
  }
  std::vector<FILEITEM> items;
  std::string folder(argv[2]);
  if (!ReadManifest(argv[1], folder, items) || items.empty()) {
    std::fprintf(stderr, "write_files: cannot read %s\n", argv[1]);
    return 1;
  }
  DWORD largest = 0;
  for (const FILEITEM& item : items) largest = item.size > largest ? item.size : largest;
  std::vector<char> data(largest + 1);
  for (size_t i = 0; i < data.size(); i++) data[i] = (char)(i * 131 + (i >> 7));

  std::printf("write_files");
  PrintPeakMemory("start");
  double t0 = SYSPORT::Seconds();
  std::set<std::string> made;
  long long bytes = 0;
  const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
  if (threads > 1) {
    for (const FILEITEM& item : items) {
      if (!MakeFolders(item.path, folder.size() + 1, made)) {
        std::fprintf(stderr, "\nwrite_files: cannot create the folder of %s\n", item.path.c_str());
        return 1;
      }
      bytes += item.size;
    }
    SHARED shared = {&items, &data, 0, 0};
    std::vector<HANDLE> pool;
    for (int i = 0; i < threads; i++) pool.push_back(CreateThread(nullptr, 0, Writer, &shared, 0, nullptr));
    WaitForMultipleObjects((DWORD)pool.size(), pool.data(), TRUE, INFINITE);
    for (HANDLE h : pool) CloseHandle(h);
    if (shared.failed) return 1;
  }
  for (const FILEITEM& item : threads > 1 ? std::vector<FILEITEM>() : items) {
    if (!MakeFolders(item.path, folder.size() + 1, made)) {
      std::fprintf(stderr, "\nwrite_files: cannot create the folder of %s\n", item.path.c_str());
      return 1;
    }
    if (!WriteOne(item, data)) return 1;
    bytes += item.size;
  }
  double seconds = SYSPORT::Seconds() - t0;
  std::printf(" members=%lu bytes=%lld threads=%d seconds=%.4f", (unsigned long)items.size(), bytes,
              threads > 1 ? threads : 1, seconds);
  PrintPeakMemory("peak");
  std::printf("\n");
  return 0;
}
