/* msvcrtprintf: setup.exe's formatted output through the system's C library (msvcrt.dll)
   instead of MinGW's own formatter, which the C++ headers select and which brings 24 KB of
   number conversion with it. The program's conversions (%s %c %d %u %x %ld %lu %lld %llu %g
   %07.3lf) come out alike from both; tools/formatcheck keeps the others out of the product's
   sources. The results are C99's: the length the whole text needs, the buffer always ends. */
#undef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 0
#include <stdarg.h>
#include <stdio.h>

int __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int written = size > 0 ? _vsnprintf(buffer, size, format, args) : -1;
  if (written < 0 || (size_t)written >= size) {
    if (size > 0) buffer[size - 1] = 0;
    written = _vscprintf(format, again);
  }
  va_end(again);
  return written;
}

int __mingw_vfprintf(FILE* stream, const char* format, va_list args) {
  return vfprintf(stream, format, args);
}
