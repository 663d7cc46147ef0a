// ownedmoves: the earlier runs' moves at the next start for the paths of this run.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/ownedmoves.h"

#include <cstring>

#include "approot/logit.h"
#include "framework/archive/zipreader.h"
#include "framework/files/pathidentity.h"
#include "framework/files/removalscope.h"
#include "framework/osys/sysport.h"
#include "framework/strings/utf8.h"

namespace OWNEDMOVES {

namespace {

// Whether two paths have the same key.
bool SameKey(const STRING& a, const STRING& b) {
  return std::strcmp(Key(a).CharPtr(), Key(b).CharPtr()) == 0;
}

// Whether the source of a move is a file written beside its target to replace it:
// target + "." + digits + ".new".
bool IsWaitingFile(const RESTARTMOVES::MOVE& move) {
  const STRING& from = move.From;
  const STRING& to = move.To;
  if (to.IsEmpty() || from.Length() <= to.Length() + 5) return false;
  if (!SameKey(from.Left(to.Length()), to) || from[to.Length()] != '.') return false;
  if (!(from.Right(4) == ".new")) return false;
  for (int i = to.Length() + 1; i < from.Length() - 4; i++)
    if (from[i] < '0' || from[i] > '9') return false;
  return true;
}

bool SameMove(const RESTARTMOVES::MOVE& a, const RESTARTMOVES::MOVE& b) {
  return SameKey(a.From, b.From) && SameKey(a.To, b.To);
}

}  // namespace

STRING Key(const STRING& path) {
  STRING text(path);
  text.NonNull().Replace("/", "\\");
  return ZIPREADER::TargetKey(text);
}

bool AnyBelow(const STRING& folder) {
  const STRING key = Key(folder);
  const size_t size = (size_t)key.Length();
  for (const RESTARTMOVES::MOVE& move : RESTARTMOVES::List()) {
    const STRING replaced = Key(RESTARTMOVES::Replaced(move));
    const char* text = replaced.CharPtr();
    if (std::strncmp(text, key.CharPtr(), size) == 0 && (text[size] == '\0' || text[size] == '/'))
      return true;
  }
  return false;
}

std::vector<RESTARTMOVES::MOVE> For(const NAMESET& keys) {
  std::vector<RESTARTMOVES::MOVE> found;
  if (keys.IsEmpty()) return found;
  for (const RESTARTMOVES::MOVE& move : RESTARTMOVES::List())
    if (keys.Contains(Key(RESTARTMOVES::Replaced(move)))) found.push_back(move);
  return found;
}

int Take(const std::vector<RESTARTMOVES::MOVE>& moves) {
  if (moves.empty()) return 1;
  const int ok = RESTARTMOVES::Cancel(moves);
  Logit("OWNEDMOVES::Take %d moves of earlier runs at the next start taken out, ok=%d\n",
        (int)moves.size(), ok);
  return ok;
}

int PutBack(const std::vector<RESTARTMOVES::MOVE>& moves) {
  if (moves.empty()) return 1;
  const std::vector<RESTARTMOVES::MOVE> listed = RESTARTMOVES::List();
  int ok = 1;
  for (const RESTARTMOVES::MOVE& move : moves) {
    bool there = false;
    for (const RESTARTMOVES::MOVE& other : listed) there = there || SameMove(move, other);
    if (!there) ok &= RESTARTMOVES::Schedule(move.From.CharPtr(), move.To.CharPtr());
  }
  Logit("OWNEDMOVES::PutBack %d moves, ok=%d\n", (int)moves.size(), ok);
  return ok;
}

int DeleteWaitingFiles(const std::vector<RESTARTMOVES::MOVE>& moves) {
  int deleted = 0;
  for (const RESTARTMOVES::MOVE& move : moves) {
    if (!IsWaitingFile(move)) continue;
    // Deleted as every deletion of the installer's: inside the folder it waits in (beside its
    // target), never through a link nor by another spelling's reading.
    const std::wstring file = PATHIDENTITY::FromUtf8(move.From.CharPtr());
    const size_t slash = file.find_last_of(L"\\/");
    int ok = 0;
    if (slash != std::wstring::npos && slash > 0) {
      REMOVALSCOPE scope(file.substr(0, slash));
      ok = scope.Delete(file) == REMOVALSCOPE::DONE ? 1 : 0;
    }
    deleted += ok;
    Logit("OWNEDMOVES::DeleteWaitingFiles %s, deleted=%d\n",
          Cp1252FromUtf8(move.From.CharPtr()).CharPtr(), ok);
  }
  return deleted;
}

STRING Text(const std::vector<RESTARTMOVES::MOVE>& moves) {
  STRING text("");
  for (const RESTARTMOVES::MOVE& move : moves)
    text.Append(move.From).Append("\t").Append(move.To).Append("\n");
  return text;
}

std::vector<RESTARTMOVES::MOVE> FromText(const STRING& text) {
  std::vector<RESTARTMOVES::MOVE> moves;
  const char* from = text.Buffer;
  const char* end = from ? from + text.Length() : nullptr;
  for (const char* at; from && (at = static_cast<const char*>(std::memchr(from, '\n', end - from)));
       from = at + 1) {
    const char* tab = static_cast<const char*>(std::memchr(from, '\t', at - from));
    if (!tab) continue;
    moves.push_back(RESTARTMOVES::MOVE{STRING("").Append(from, (int)(tab - from)),
                                       STRING("").Append(tab + 1, (int)(at - tab - 1))});
  }
  return moves;
}

}  // namespace OWNEDMOVES
