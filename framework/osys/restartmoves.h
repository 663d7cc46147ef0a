// restartmoves: RESTARTMOVES, the one way to have the system replace or delete a file when it
// starts next, and to take such a move back. The system keeps the moves in the value
// PendingFileRenameOperations of its Session Manager key: pairs of zero-ended 16-bit names, the
// source ("\??\" and its path) and the target ("" for a deletion; "!" before it for a move that
// replaces). Every path is in UTF-8 (utf8.h) and reaches the system through its 16-bit calls.
#ifndef NUVEX_OSYS_RESTARTMOVES_H
#define NUVEX_OSYS_RESTARTMOVES_H

#include <vector>

#include "framework/strings/strings.h"

namespace RESTARTMOVES {

// Has the system move from over to (replacing it) when it starts next; to null or empty: delete
// from then. 1 when the move is scheduled (the system's error stays in GetLastError otherwise).
int Schedule(const char* from, const char* to);

// Takes every move whose source is path out of the list (names compared as the system compares
// them). dropped (may be null) receives how many were taken out. 1 when none is left (also when
// there was none); 0 when the list could not be read or written.
int CancelSource(const char* path, int* dropped = nullptr);

// One move of the list: its source and its target ("" for a deletion of the source), UTF-8,
// without the system's prefixes.
struct MOVE {
  STRING From;
  STRING To;
};

// The moves as the system has them listed, in order (none when the list cannot be read).
std::vector<MOVE> List();

// Takes exactly these moves out of the list (source and target compared as the system
// compares names), each logged. 1 when none of them is left.
int Cancel(const std::vector<MOVE>& moves);

// The path a move replaces or deletes at the next start: its target, or the source of a
// deletion.
const STRING& Replaced(const MOVE& move);

}  // namespace RESTARTMOVES

#endif
