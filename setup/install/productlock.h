// productlock: PRODUCTLOCK, the one lock per product (by its IniKey) that keeps an installation
// and a removal of one product, or two of either, from running at the same time. The first
// run takes it before its checks and holds it to its end; a later run finds it taken, is told
// what runs (an installation or a removal) and ends with 5. Products with other keys never
// block each other.
//
// The lock is a named mutex held by existence (whoever has a handle open holds it), so it goes
// with the process that holds it, also when that process is killed. A removal hands its handle
// on to its relocated copy (an inherited handle, HandOn), so that the lock is held without a
// gap from the first instance's checks to the copy's last deletion. Beside the mutex, a named
// event per kind of run says what holds the lock. The names are in the Global namespace, so
// that runs in different sessions keep apart too; every user may open the objects to find the
// lock taken (a system without that namespace gets the session's, and the log says so).
#ifndef NUVEX_SETUP_INSTALL_PRODUCTLOCK_H
#define NUVEX_SETUP_INSTALL_PRODUCTLOCK_H

#include <windows.h>

#include <memory>

#include "framework/osys/handleowner.h"
#include "framework/strings/strings.h"

// The kinds of run that hold a product's lock.
enum PRODUCTRUN {
  PRODUCTRUN_NONE = 0,      // nothing holds it (or it could not be told)
  PRODUCTRUN_INSTALL = 1,   // an installation
  PRODUCTRUN_REMOVAL = 2    // a removal (its first instance or its relocated copy)
};

class PRODUCTLOCK {
 public:
  // Takes the lock of the product with that key for a run of that kind; Held() says whether
  // it was free.
  PRODUCTLOCK(const STRING& key, PRODUCTRUN run);
  // Takes over the lock that the run before handed on (handle inherited from it); Held() is
  // false when the handle is not usable, and the lock is then taken by name as above.
  PRODUCTLOCK(const STRING& key, PRODUCTRUN run, HANDLE handedon);
  PRODUCTLOCK(const PRODUCTLOCK&) = delete;
  PRODUCTLOCK& operator=(const PRODUCTLOCK&) = delete;

  bool Held() const { return held; }
  // What holds the lock when this run did not get it.
  PRODUCTRUN Holder() const { return holder; }
  // A copy of the lock's handle that a child process started with inherited handles holds
  // too; the caller closes it once the child runs. Null on failure.
  HANDLE HandOn() const;
  // The same for the marker that says what holds the lock: a child that holds it too keeps the
  // lock marked as this run's kind from its start, also when this process ends before the
  // child has taken the lock over.
  HANDLE HandOnMarker() const;
  // Gives the lock up before the run ends (an installation handing over to its elevated copy,
  // which takes it itself); Held() is false afterwards.
  void Release();

  // Takes the lock for a run of that kind; while a removal holds it, its end is waited for up
  // to waitms. A removal's relocated copy finishes deleting the uninstaller's own files a
  // moment after its first instance has ended, which is when a script that removes the product
  // and installs it again goes on; an installation started meanwhile is not refused for that.
  static std::unique_ptr<PRODUCTLOCK> TakeAfterRemoval(const STRING& key, PRODUCTRUN run,
                                                       int waitms);

  // The names of the lock's objects for a key (case ignored, as the keys compare), in the
  // Global namespace ("Global\\NuVex_Product_KEY").
  static STRING MutexName(const STRING& key);
  static STRING MarkerName(const STRING& key, PRODUCTRUN run);

 private:
  void Take(const STRING& key);
  void Mark(const STRING& key);

  PRODUCTRUN kind;
  bool held = false;
  PRODUCTRUN holder = PRODUCTRUN_NONE;
  KERNELHANDLE mutex;
  KERNELHANDLE marker;
};

#endif
