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

// Takes out every move whose target is path (a file that a later start would replace), and
// every deletion of path. The sources of the moves taken out are given in sources (may be
// null), so that the caller can delete the files that would have replaced path. 1 when none is
// left.
int CancelTarget(const char* path, std::vector<STRING>* sources = nullptr);

}  // namespace RESTARTMOVES

#endif
