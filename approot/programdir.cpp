// programdir: the program directory with the source-tree adjustment.
#include "approot/programdir.h"

#include <cstring>

#include "framework/files/filename.h"

namespace {

// The path as it stands: assignment neither expands shell strings nor special names.
FILENAME AsPath(const STRING& text) {
  FILENAME path;
  path = text;
  return path;
}

}  // namespace

STRING ProgramDirOf(const STRING& programpath) {
  STRING dir = AsPath(programpath).DirPart();
  FILENAME parent = AsPath(dir).DirPart();
  if (!FILENAME(parent, "appmain.cpp").Exists() && !FILENAME(parent, "approot.cpp").Exists())
    return dir;
  static const char* const kBuildFolders[] = {"\\Debug", "\\Debug2", "\\Release", "\\Release2"};
  for (const char* ending : kBuildFolders) {
    STRING tail = dir.Right(static_cast<int>(strlen(ending)));
    if (dir.Length() > tail.Length() && tail == ending) {
      dir.Truncate(dir.Length() - tail.Length());
      break;
    }
  }
  return dir;
}
