// url_recorder: a stand-in web browser. The crash-handler tests register it for the http and
// https protocols of their Wine prefix; it appends the address it was given, as one line, to
// the file that NUVEX_URL_RECORD names, and opens nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* record = getenv("NUVEX_URL_RECORD");
  if (!record || __argc < 2) return 1;
  FILE* out = fopen(record, "ab");
  if (!out) return 2;
  fprintf(out, "%s\n", __argv[1]);
  fclose(out);
  return 0;
}
