// firewall: FIREWALL, the Windows Firewall's list of authorised applications of the current
// profile. It puts programs on the list, takes them off and tells whether one is on it and
// enabled, through the system's firewall COM objects (NetFwMgr, NetFwAuthorizedApplication).
// Before Windows XP the object stays inert and every call fails.
//
// Every step is logged; a failing COM call is logged with its result in hexadecimal and ends the
// operation. Paths and names are handed to the system as 16-bit text made from code page 1252.
// A FIREWALL belongs to the thread that created it (that thread's COM apartment).
#ifndef NUVEX_FIREWALL_FIREWALL_H
#define NUVEX_FIREWALL_FIREWALL_H

struct INetFwProfile;

class FIREWALL {
 public:
  // Initialises COM for the thread (single-threaded apartment, left initialised) and obtains the
  // current firewall profile.
  FIREWALL();
  // Releases the profile.
  ~FIREWALL();
  FIREWALL(const FIREWALL&) = delete;
  FIREWALL& operator=(const FIREWALL&) = delete;

  // True when the current profile was obtained; otherwise every operation below fails.
  bool UpAndRunning() const { return boolUpAndRunning; }

  // appname: full path of the program file. The COM result, negative on failure; *enabled is 1
  // when the program is on the list and enabled, else 0. Without a profile: 1 (S_FALSE) and
  // *enabled untouched; a null appname or enabled address: E_POINTER.
  long IsAppEnabled(const char* appname, int* enabled);
  // Puts the program on the list under friendlyname (not empty), enabled, for any address; an
  // entry for the same program is replaced. True when the program was already on the list and
  // enabled, or when the system accepted the new entry.
  bool AddApplication(const char* appname, const char* friendlyname);
  // Takes the program off the list. True when it was not on the list or the system removed it.
  bool RemoveApplication(const char* appname);

 private:
  bool boolUpAndRunning;
  INetFwProfile* pProfile;  // the current profile, held from construction to destruction
};

#endif
