// arguments: splitting the command line and the three queries over gArgs. The queries differ
// on purpose ("-NAME value" against "/NAME:value", exact names against prefixes); callers rely
// on each difference.
#define NUVEX_SOURCE_NAME "approot"
#include "approot/arguments.h"

#include <cstring>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

namespace {

char* SkipBlanks(char* p) {
  while (*p == ' ') ++p;
  return p;
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when text begins with name, ignoring the case of ASCII letters.
bool BeginsWith(const char* text, const char* name) {
  for (; *name; ++text, ++name)
    if (Fold(*text) != Fold(*name)) return false;
  return true;
}

// The element at i when it can take part in matching ("/" or "-" first), else null.
const char* Switch(int i, char* lead) {
  const STRING* item = gArgs[i];
  if (!item || !item->Buffer) return nullptr;
  const char* text = item->Buffer;
  if (text[0] != '/' && text[0] != '-') return nullptr;
  *lead = text[0];
  return text + 1;
}

}  // namespace

int SplitCommandLine(char* line, char* slots[NUVEX_ARGSLOTS]) {
  int count = 0;
  char* p = SkipBlanks(line);
  char* end = p + strlen(p);
  while (end > p && end[-1] == ' ') *--end = 0;

  bool limited = true;
  while (count < NUVEX_ARGSPLIT) {
    char* start = p;
    char* stop;
    if (*p == '"') {
      start = p + 1;
      stop = strchr(start, '"');
    } else {
      stop = strchr(start, ' ');
    }
    if (!stop) {
      limited = false;
      break;
    }
    *stop = 0;
    slots[count++] = start;
    p = SkipBlanks(stop + 1);
  }
  if (*p) slots[count++] = (!limited && *p == '"') ? p + 1 : p;
  return count;
}

int TestArg(const char* name) {
  name = NullTextGuard(name, "TestArg");
  int result = 0;
  if (name) {
    for (int i = 0; i < gArgs.NumItems() && !result; ++i) {
      char lead;
      const char* text = Switch(i, &lead);
      if (text && stricmp(text, name, true) == 0) result = 1;
    }
  }
  Logit("TestArg(\"%s\") returned %d\n", name ? name : "<NULL>", result);
  return result;
}

int TestArgValue(const char* name, int index) {
  name = NullTextGuard(name, "TestArgValue");
  int matches = 0;
  if (name) {
    size_t n = strlen(name);
    for (int i = 0; i < gArgs.NumItems(); ++i) {
      char lead;
      const char* text = Switch(i, &lead);
      if (!text) continue;
      if (lead == '-' ? stricmp(text, name, true) == 0 : BeginsWith(text, name) && text[n] == ':')
        ++matches;
    }
  }
  // A negative index asks for no element at all.
  int result = index >= 0 && matches >= index + 1 ? 1 : 0;
  Logit("TestArgValue(\"%s\", %d) returned %d\n", name ? name : "<NULL>", index, result);
  return result;
}

STRING GetArgValue(const char* name, int index) {
  name = NullTextGuard(name, "GetArgValue");
  STRING value;
  if (name && index >= 0) {
    size_t n = strlen(name);
    int seen = 0;
    for (int i = 0; i < gArgs.NumItems(); ++i) {
      char lead;
      const char* text = Switch(i, &lead);
      if (!text || !BeginsWith(text, name) || seen++ < index) continue;
      if (lead == '/') {
        const char* rest = text + n;
        value = STRING(*rest == ':' ? rest + 1 : rest);
      } else {
        const STRING* next = i + 1 < gArgs.NumItems() ? gArgs[i + 1] : nullptr;
        if (next) value = *next;
        value.NonNull();
      }
      break;
    }
  }
  Logit("GetArgValue(\"%s\", %d) returned %s\n", name ? name : "<NULL>", index,
        value.Buffer ? value.Buffer : "<NULL>");
  return value;
}
