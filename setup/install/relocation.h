// relocation: the uninstaller's move out of the installed folder, so that its own files there
// can go with the product.
//
// The first instance, started from the installed folder, makes a new folder of its own under
// TEMP (created new and checked to be no link, so that the removals of different products, or
// two rounds of one, never share one), copies its program and its libraries ("setup*.dll")
// into it and starts the copy there with "-final". It hands the copy three inherited handles,
// named by the switch /HANDOFF:lock,result,first: the product's lock (productlock.h), the
// writing end of a pipe for the result and a handle of the first instance's own process. The
// switches an administrator gave (the unattended level, /REMOVEUSERDATA, /LOG=, the /LOGIT
// family and the diagnostic levels) and the language go with it. The first instance then waits
// for the copy's result and ends with it.
//
// The copy runs the removal, reports its exit code through the pipe, waits for the first
// instance to end and then deletes the uninstaller's files in the installed folder and the
// folders that leaves empty. Only the copy itself, in its own TEMP folder, is left to be
// deleted when the system starts next.
//
// An unattended removal needs no copy for its windows: its first instance removes the product
// itself, and its copy (OWNFILESCOPY, started at the same time) only deletes the uninstaller's
// own files afterwards, from the record the first instance hands it.
#ifndef NUVEX_SETUP_INSTALL_RELOCATION_H
#define NUVEX_SETUP_INSTALL_RELOCATION_H

#include <windows.h>

#include <memory>

#include "framework/osys/handleowner.h"
#include "framework/strings/strings.h"

class PRODUCTLOCK;
class STRINGARRAY;

namespace RELOCATION {

struct COPIEDOUT;

// The switch that carries the handed-on handles.
inline constexpr const char* kHandOffSwitch = "HANDOFF";
// The switch of a copy that deletes only the uninstaller's own files, once the first instance
// (an unattended removal, which removes the product itself) has ended, by the removal's record
// (removestep.h, OwnFilesRecord) that the first instance leaves in the copy's folder.
inline constexpr const char* kOwnFilesSwitch = "OWNFILES";

// The first instance: copies the uninstaller (program and the libraries in installed) into a
// new folder under temp and runs the copy with "-remove" key "-final" and the handed-on
// switches. True when the copy ran; exitcode then holds its result (or, when it ended without
// reporting one, its exit code, never 0). False when nothing was started: the removal then runs
// in place.
bool HandOver(const STRING& installed, const STRING& key, const PRODUCTLOCK& lock,
              int& exitcode);

// An unattended removal runs in its first instance, which needs no window of a copy: only its
// own files need another process, since they are in use until it ends. The copy is started
// while the removal runs; at its end the first instance leaves the removal's record in the
// copy's folder and ends with its own exit code, without waiting for the copy: the copy waits
// for the first instance's end, reads the record and deletes the own files as a relocated copy
// does (its own folder is left to the next start of the system). The product's lock goes on
// to the copy with its start, so that an installation started meanwhile waits for it.
class OWNFILESCOPY {
 public:
  // Copies the uninstaller (program and the libraries in installed) into a new folder under
  // TEMP and starts the copy with "-remove" key "-final", the handed-on handles, /OWNFILES and
  // the handed-on switches, on a thread of its own: the copying and the start pass while the
  // removal runs.
  OWNFILESCOPY(const STRING& installed, const STRING& key, const PRODUCTLOCK& lock);
  // Waits for that thread.
  ~OWNFILESCOPY();
  OWNFILESCOPY(const OWNFILESCOPY&) = delete;
  OWNFILESCOPY& operator=(const OWNFILESCOPY&) = delete;

  // Waits until the copy is started (or could not be) and leaves it the record. True when the
  // copy runs and has its record.
  bool Hand(const STRING& record);
  // After Hand: whether the copy was started at all.
  bool Started() const { return started; }

 private:
  static DWORD WINAPI Start(void* self);
  void Finish();

  std::unique_ptr<COPIEDOUT> Out;
  const STRING Key;
  const PRODUCTLOCK& Lock;
  KERNELHANDLE thread;
  bool started = false;
  KERNELHANDLE report;
};

// The relocated copy's ends of the handed-on handles.
class HANDOFF {
 public:
  // The handles of /HANDOFF; none when the switch is missing or malformed.
  HANDOFF();
  HANDOFF(const HANDOFF&) = delete;
  HANDOFF& operator=(const HANDOFF&) = delete;

  // The lock handle (the caller's PRODUCTLOCK takes it over); null without the switch.
  HANDLE Lock() const { return lock; }
  bool Present() const { return present; }
  // True for a copy that only deletes the uninstaller's own files (/OWNFILES).
  bool OwnFilesOnly() const { return ownfiles; }
  // The removal's record that the first instance left in this copy's folder (read once the
  // first instance has ended; the file goes). False when there is none (the first instance
  // ended before its removal did).
  bool ReadRecord(STRING& record);
  // Tells the first instance the exit code; it ends with it.
  void Report(int exitcode);
  // Waits (at most timeout ms) until the first instance has ended. True when it has.
  bool WaitForFirst(int timeout);

 private:
  bool present = false;
  bool ownfiles = false;
  HANDLE lock = nullptr;
  KERNELHANDLE result;
  KERNELHANDLE first;
};

// The arguments of the first instance that go to the copy (without the program, "-remove"
// and "-final"): the unattended level, /REMOVEUSERDATA, /LOG=, the log switches (/LOGIT as
// /LOGITKEEP with the file's full path, so that both instances append to one log) and the
// language.
STRING HandedOnSwitches();

// The copy's files in its own folder (the folder of the running program) and the folder:
// each that can go now goes, the rest when the system starts next. Logged.
void LeaveOwnFolder();

}  // namespace RELOCATION

#endif
