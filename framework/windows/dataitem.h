// dataitem: the data items of the data dialogs. Each binds one control of a dialog template to
// a STRING of the program (owned by the caller, outliving the dialog): ToControl fills the
// control from the value, FromControl writes the control back into the value. Every value is
// text: a radio group or a list stores the decimal number of the chosen entry.
//   DATAENTRY  an edit field with a maximum length
//   DATARADIO  one radio button of a group; the checked button writes its number
//   DATALIST   a list box, drop-down list or drop-down combo (a black or grey "Static"
//              placeholder becomes a list box), optionally filled with choices
//   DATAPUSH   a push button that runs an action on a working copy of the value
#ifndef NUVEX_WINDOWS_DATAITEM_H
#define NUVEX_WINDOWS_DATAITEM_H

#include <windows.h>

#include <cstdint>

#include "framework/strings/strings.h"

class STRINGARRAY;
class DATAPUSH;
class ENTRYFIELD;
class RADIOBUTTON;
class LISTCONTROL;

class DATAITEM {
 public:
  int32_t id;      // the control id
  STRING* pValue;  // the bound value (the caller's)

  DATAITEM(int id, STRING& value) : id(id), pValue(&value) {}
  virtual void ToControl(HWND dialog) = 0;
  virtual void FromControl(HWND dialog) = 0;
  virtual ~DATAITEM();
  // The push action item this is, or null.
  virtual DATAPUSH* AsPush() { return nullptr; }

  DATAITEM(const DATAITEM&) = delete;
  DATAITEM& operator=(const DATAITEM&) = delete;
};

class DATAENTRY : public DATAITEM {
 public:
  int32_t maxLength;
  ENTRYFIELD* pEntry = nullptr;  // made by ToControl, owned

  DATAENTRY(int id, STRING& value, int maxLength) : DATAITEM(id, value), maxLength(maxLength) {}
  ~DATAENTRY() override;
  void ToControl(HWND dialog) override;
  void FromControl(HWND dialog) override;
};

class DATARADIO : public DATAITEM {
 public:
  int32_t number;  // the value this button stands for
  RADIOBUTTON* pRadio = nullptr;

  DATARADIO(int id, STRING& value, int number) : DATAITEM(id, value), number(number) {}
  ~DATARADIO() override;
  void ToControl(HWND dialog) override;
  void FromControl(HWND dialog) override;
};

class DATALIST : public DATAITEM {
 public:
  STRINGARRAY* choices;  // the item texts (the caller's), or null to keep the control's items
  LISTCONTROL* pList = nullptr;

  DATALIST(int id, STRING& value, STRINGARRAY* choices) : DATAITEM(id, value), choices(choices) {}
  ~DATALIST() override;
  void ToControl(HWND dialog) override;
  void FromControl(HWND dialog) override;
};

// A push action: (user datum, parameter, dialog window, working value); the result is not used.
typedef int (*DATAPUSHACTION)(intptr_t userDatum, intptr_t parameter, HWND dialog, STRING& value);

class DATAPUSH : public DATAITEM {
 public:
  DATAPUSHACTION action;
  intptr_t userDatum;
  intptr_t parameter;
  HWND dialog = nullptr;  // set by ToControl
  STRING working;         // the value while the dialog runs
  uint32_t Magic = 0x50555348;

  DATAPUSH(int id, STRING& value, DATAPUSHACTION action, intptr_t userDatum, intptr_t parameter)
      : DATAITEM(id, value), action(action), userDatum(userDatum), parameter(parameter) {}
  void ToControl(HWND dialog) override;
  void FromControl(HWND dialog) override;
  DATAPUSH* AsPush() override { return this; }
  void Push();
};

// Runs the folder chooser for the edit with id parameter (the user datum when the parameter is
// 0), titled with the value's text up to its first "|", starting at the edit's text; a chosen
// folder goes into the edit.
int BrowseFolderAction(intptr_t userDatum, intptr_t parameter, HWND dialog, STRING& value);
// Opens the value's text with the shell's "open", owned by the dialog.
int ShellOpenAction(intptr_t userDatum, intptr_t parameter, HWND dialog, STRING& value);

#endif
