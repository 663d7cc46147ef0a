// ownedmoves: OWNEDMOVES, the moves at the next start of the system that earlier runs left for
// the paths a run is about to write or delete. A run owns its paths: an earlier update's file
// waiting to replace one ("app.exe.1234.new") or an earlier removal's deletion of one would
// undo this run at the next start, so they are taken out of the system's list first (and each
// is logged). The copy step takes them out before its first change and deletes the waiting
// files only when it commits; a rollback puts the moves back.
#ifndef NUVEX_SETUP_INSTALL_OWNEDMOVES_H
#define NUVEX_SETUP_INSTALL_OWNEDMOVES_H

#include <vector>

#include "framework/containers/nameset.h"
#include "framework/osys/restartmoves.h"
#include "framework/strings/strings.h"

namespace OWNEDMOVES {

// The key of a path (UTF-8) as the system compares names (ZIPREADER::TargetKey): keys are
// compared byte for byte; never null.
STRING Key(const STRING& path);

// Whether a listed move replaces or deletes a path below folder (UTF-8) or folder itself.
bool AnyBelow(const STRING& folder);
// The listed moves that replace or delete a path of one of these keys.
std::vector<RESTARTMOVES::MOVE> For(const NAMESET& keys);

// Takes the moves out of the system's list. 1 when none of them is left.
int Take(const std::vector<RESTARTMOVES::MOVE>& moves);
// Schedules the moves again that are not listed any more (a rolled-back run). 1 when all are.
int PutBack(const std::vector<RESTARTMOVES::MOVE>& moves);
// Deletes the files that waited to replace their targets (an earlier run's "target.N.new").
// The number deleted.
int DeleteWaitingFiles(const std::vector<RESTARTMOVES::MOVE>& moves);

// The moves as text, one a line ("source", a tab, "target"), and back.
STRING Text(const std::vector<RESTARTMOVES::MOVE>& moves);
std::vector<RESTARTMOVES::MOVE> FromText(const STRING& text);

}  // namespace OWNEDMOVES

#endif
