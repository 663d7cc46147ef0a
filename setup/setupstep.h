// setupstep: SETUPSTEP, one record of the wizard's steps table, the step ids, and the navigation
// codes that page handlers return.
//
// The table is handed to hook libraries (NewSetupHook type 0 gets its address and may insert or
// change records), so its layout is a binary interface: seven 32-bit fields without padding, in
// the order below. A driver's table holds SETUPSTEP_TABLESIZE records: its steps, zero records
// up to the last but one, and a last record with idstep STEPGUARD and all other fields 0 that
// the frame never reaches. The first record whose idstep is 0 ends the table. Code that inserts
// steps moves the following records, the terminator included, and leaves at least one zero
// record in front of the guard.
#ifndef NUVEX_SETUP_SETUPSTEP_H
#define NUVEX_SETUP_SETUPSTEP_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

class SETUPDIALOGBOX;
class DATADIALOG;

// Navigation codes of page handlers and of the page loop. Back and Next are the ids of the
// frame's buttons; any other code shows the same step again.
constexpr int NAV_BACK = 148;  // Back
constexpr int NAV_NEXT = 149;  // Next (Enter acts as Next)
constexpr int NAV_CANCEL = 0;  // Cancel, or Finish on the final step
constexpr int NAV_SKIP = -1;   // repeat the previous code: a page that does not apply is passed

// Step ids.
constexpr int STEPWELCOME = 1;       // welcome page with the installation mode
constexpr int STEPLICENSE = 2;       // licence agreement
constexpr int STEPDESTINATION = 3;   // destination folder
constexpr int STEPCOPY = 4;          // copying
constexpr int STEPPROGRAMGROUP = 5;  // program group and shortcuts
constexpr int STEPADV = 6;           // advertisement
constexpr int STEPFINISH = 7;        // finish; also the uninstaller's last step
constexpr int STEPGUARD = 9;         // the last record of a table, never reached
constexpr int STEPFEEDBACK = 11;     // removal feedback
constexpr int STEPKEEPDATA = 12;     // keep or remove the user's data
constexpr int STEPDATAFOLDER = 15;   // product page: data folder
constexpr int STEPSUBSYSTEMS = 16;   // product page: subsystems

constexpr int SETUPSTEP_TABLESIZE = 15;

// A page handler: adds data items to the page, adjusts frame or page controls, usually runs the
// page loop (SETUPDIALOGBOX::RunPage) and returns a navigation code.
typedef int(__stdcall* SETUPPAGEPROC)(SETUPDIALOGBOX* frame, DATADIALOG* page);

struct SETUPSTEP {
  int32_t idstep;         // step id; 0 ends the table
  int32_t idtitle;        // language string of the heading
  int32_t iddesc;         // language string of the description
  int32_t iddialog;       // dialog template of the page
  HINSTANCE hmodule;      // module of the template; null means the language library
  SETUPPAGEPROC pfnPage;  // the page's handler
  int32_t hookdata;       // handed to NewSetupHook type 5
};

static_assert(sizeof(SETUPSTEP) == 28, "SETUPSTEP is seven 32-bit fields");
static_assert(offsetof(SETUPSTEP, idstep) == 0, "SETUPSTEP layout");
static_assert(offsetof(SETUPSTEP, idtitle) == 4, "SETUPSTEP layout");
static_assert(offsetof(SETUPSTEP, iddesc) == 8, "SETUPSTEP layout");
static_assert(offsetof(SETUPSTEP, iddialog) == 12, "SETUPSTEP layout");
static_assert(offsetof(SETUPSTEP, hmodule) == 16, "SETUPSTEP layout");
static_assert(offsetof(SETUPSTEP, pfnPage) == 20, "SETUPSTEP layout");
static_assert(offsetof(SETUPSTEP, hookdata) == 24, "SETUPSTEP layout");

#endif
