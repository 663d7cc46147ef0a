// restartmoves: the moves at the next start of the system, scheduled through MoveFileExW and
// taken back by rewriting the system's list without them.
#define NUVEX_SOURCE_NAME "osys"
#include "framework/osys/restartmoves.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/osys/registry.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"

namespace {

const char kSessionManager[] = "Session Manager";
const char kControl[] = "System\\CurrentControlSet\\Control";
const wchar_t kPendingMoves[] = L"PendingFileRenameOperations";
// A listed name begins with this prefix; a replacing target with "!" before it.
const wchar_t kNtPrefix[] = L"\\??\\";
const wchar_t kReplacing = L'!';

struct WIDE {
  explicit WIDE(const char* path) : Text(path ? path : "", -1, CODEPAGE_UTF8) {}
  operator const wchar_t*() const {
    return Text.Buffer ? reinterpret_cast<const wchar_t*>(Text.Buffer) : L"";
  }
  WSTRING Text;
};

// A listed name without its "!" and "\??\".
const wchar_t* Bare(const wchar_t* name) {
  if (*name == kReplacing) name++;
  int i = 0;
  while (kNtPrefix[i] && name[i] == kNtPrefix[i]) i++;
  return kNtPrefix[i] ? name : name + i;
}

bool SameName(const wchar_t* listed, const wchar_t* path) {
  return lstrcmpiW(Bare(listed), Bare(path)) == 0;
}

// Rewrites the list without the pairs that drop(source, target) names; the sources of those
// pairs go to dropped. 1 when the list is as it must be.
template <class DROP>
int Rewrite(DROP drop, std::vector<STRING>& dropped) {
  REGISTRY session(HKEY_LOCAL_MACHINE, kControl, kSessionManager, REGISTRY_CREATE);
  DWORD type = 0, size = 0;
  if (!session.IsOpen()) return 0;
  if (RegQueryValueExW(session.Key, kPendingMoves, nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return 1;
  BINARY moves;
  moves.Make((int)size + 4);
  for (int i = 0; i < (int)size + 4; i++) moves.Buffer[i] = 0;
  if (RegQueryValueExW(session.Key, kPendingMoves, nullptr, &type,
                       reinterpret_cast<BYTE*>(moves.Buffer), &size) != ERROR_SUCCESS)
    return 0;
  const wchar_t* data = reinterpret_cast<const wchar_t*>(moves.Buffer);
  const int count = (int)size / 2;
  BINARY kept;
  kept.NonNull();
  for (int at = 0; at < count && data[at];) {
    const wchar_t* from = data + at;
    at += lstrlenW(from) + 1;
    const wchar_t* to = at < count ? data + at : L"";
    at += lstrlenW(to) + 1;
    if (drop(from, to)) {
      dropped.push_back(Utf8FromWide(reinterpret_cast<const uint16_t*>(Bare(from))));
      continue;
    }
    kept.AppendBytes(from, 2 * (lstrlenW(from) + 1)).AppendBytes(to, 2 * (lstrlenW(to) + 1));
  }
  if (dropped.empty()) return 1;
  if (kept.Length() == 0) return RegDeleteValueW(session.Key, kPendingMoves) == ERROR_SUCCESS;
  kept.AppendBytes(L"", 2);
  return RegSetValueExW(session.Key, kPendingMoves, 0, REG_MULTI_SZ,
                        reinterpret_cast<const BYTE*>(kept.Buffer),
                        (DWORD)kept.Length()) == ERROR_SUCCESS;
}

STRING Shown(const char* path) { return Cp1252FromUtf8(path ? path : ""); }

}  // namespace

namespace RESTARTMOVES {

int Schedule(const char* from, const char* to) {
  const bool deletion = !to || !*to;
  const BOOL ok = deletion ? MoveFileExW(WIDE(from), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)
                           : MoveFileExW(WIDE(from), WIDE(to),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
  const DWORD error = GetLastError();
  Logit("RESTARTMOVES::Schedule %s %s%s at the next start, ok=%d\n", Shown(from).CharPtr(),
        deletion ? "deleted" : "moved over ", deletion ? "" : Shown(to).CharPtr(), ok ? 1 : 0);
  SetLastError(error);
  return ok ? 1 : 0;
}

int CancelSource(const char* path, int* dropped) {
  const WIDE own(path);
  std::vector<STRING> sources;
  const int ok = Rewrite([&](const wchar_t* from, const wchar_t*) { return SameName(from, own); },
                         sources);
  if (dropped) *dropped = (int)sources.size();
  if (!sources.empty())
    Logit("RESTARTMOVES::CancelSource %s moves=%d, ok=%d\n", Shown(path).CharPtr(),
          (int)sources.size(), ok);
  return ok;
}

std::vector<MOVE> List() {
  std::vector<MOVE> moves;
  std::vector<STRING> none;
  Rewrite(
      [&](const wchar_t* from, const wchar_t* to) {
        const wchar_t* target = *to ? Bare(to) : L"";
        moves.push_back(MOVE{Utf8FromWide(reinterpret_cast<const uint16_t*>(Bare(from))),
                             Utf8FromWide(reinterpret_cast<const uint16_t*>(target))});
        return false;
      },
      none);
  return moves;
}

int Cancel(const std::vector<MOVE>& moves) {
  if (moves.empty()) return 1;
  std::vector<WIDE> from, to;
  for (const MOVE& move : moves) {
    from.emplace_back(move.From.CharPtr());
    to.emplace_back(move.To.CharPtr());
  }
  const auto named = [&](const wchar_t* source, const wchar_t* target) {
    for (size_t i = 0; i < from.size(); i++) {
      const wchar_t* f = from[i];
      const wchar_t* t = to[i];
      if (SameName(source, f) && (*target ? *t && SameName(target, t) : !*t)) return true;
    }
    return false;
  };
  std::vector<STRING> dropped;
  const int ok = Rewrite(named, dropped);
  for (const MOVE& move : moves)
    Logit("RESTARTMOVES::Cancel %s%s%s taken back from the next start, ok=%d\n",
          Shown(move.From.CharPtr()).CharPtr(), move.To.IsEmpty() ? " (deletion)" : " over ",
          Shown(move.To.CharPtr()).CharPtr(), ok);
  return ok;
}

const STRING& Replaced(const MOVE& move) { return move.To.IsEmpty() ? move.From : move.To; }

}  // namespace RESTARTMOVES
