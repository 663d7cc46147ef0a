// datadialog: data dialogs, which bind the controls of a dialog template to STRING values
// (data items, dataitem.h) and keep the controls' enabled or visible state consistent with
// rules between them (disable items).
//   DATADIALOGBASE  the items, the rules, loading and storing, the rule evaluation
//   DATADIALOG      the modeless form (the wizard's pages)
//   DATADIALOGBOX   the modal form: RunModal loads the controls, runs the dialog and stores
//                   them unless the dialog was cancelled
// A page handler creates the dialog, adds its items and rules, and loads it; the framework
// re-evaluates the rules whenever a control notifies (BN_CLICKED, LBN_/CBN_SELCHANGE, EN_CHANGE).
#ifndef NUVEX_WINDOWS_DATADIALOG_H
#define NUVEX_WINDOWS_DATADIALOG_H

#include "framework/windows/dataitem.h"
#include "framework/windows/window.h"

// Condition kinds of a disable item (the low 12 bits of its flags).
enum {
  DEPEND_CHECKED = 0,       // button checked / edit not empty
  DEPEND_UNCHECKED = 1,     // button not checked / edit empty
  DEPEND_TEXTEQUAL = 2,     // list selection or edit text equals the text, ignoring case
  DEPEND_TEXTDIFFERS = 3,
  DEPEND_INDEXEQUAL = 5,    // list selection index equals the number in the text
  DEPEND_INDEXDIFFERS = 6,
  DEPEND_EXISTS = 7,        // edit: a file or folder of that name exists
  DEPEND_NOTEXISTS = 8,
  DEPEND_DIREXISTS = 9,     // edit: a folder of that name exists
  DEPEND_DIRNOTEXISTS = 10,
  DEPEND_ALWAYS = 11,
  DEPEND_NEVER = 12,
};
// Flags of a disable item.
constexpr uint32_t DEPEND_KINDMASK = 0xFFF;
constexpr uint32_t DEPEND_HIDE = 0x10000;  // hide instead of disable
constexpr uint32_t DEPEND_ALL = 0x40000;   // all conditions of the target must hold

struct DISABLEITEM {
  HWND targetWindow;     // window holding the target control
  int32_t targetId;      // the control that is disabled or hidden
  HWND conditionWindow;  // window holding the condition control
  int32_t conditionId;   // the control whose state is tested
  uint32_t flags;        // kind, DEPEND_HIDE, DEPEND_ALL
  STRING text;           // comparison text or number
  int32_t done;          // work mark of one evaluation
};

class DATADIALOGBASE {
 public:
  enum { MAXITEMS = 64 };

  DATAITEM* Items[MAXITEMS];  // owned; Howmany in use
  int32_t Howmany;
  int32_t Max;
  DISABLEITEM DisableItems[MAXITEMS];
  int32_t DisableItemCount;
  int32_t storeOnExit;  // StoreControls writes back only while set

  DATADIALOGBASE();

  virtual HWND DialogHwnd() = 0;
  // Re-evaluates the rules after a notification; returns 0.
  virtual LRESULT ApplyDependencies(int code, CONTROL& control, LPARAM value);
  // Runs the push item of the button; 1 when there was an item for it.
  virtual int PushItem(int button);
  virtual ~DATADIALOGBASE();
  virtual void LoadControls();
  virtual void StoreControls();
  virtual void DiscardChanges();

  // Takes ownership of the item; its index, or -1 (the item is deleted) when the table is full.
  int AddItem(DATAITEM* item);
  // A window of 0 means the dialog itself. A rule beyond the table's 64 is reported and dropped.
  void AddDisableItem(HWND targetWindow, int targetId, HWND conditionWindow, int conditionId,
                      uint32_t flags, const char* text);

  DATADIALOGBASE(const DATADIALOGBASE&) = delete;
  DATADIALOGBASE& operator=(const DATADIALOGBASE&) = delete;

 protected:
  int EvaluateCondition(const DISABLEITEM& rule);
};

class DATADIALOG : public DATADIALOGBASE, public DIALOG {
 public:
  // The dialog window exists after construction; a null module means gResourceInstance.
  DATADIALOG(int templateId, const WINDOW& parent, HINSTANCE module = nullptr);
  ~DATADIALOG() override;

  HWND DialogHwnd() override { return hWnd; }
  LRESULT OnPushButton(int button) override;  // a push item, else End as DIALOG
  LRESULT OnControlNotify(int code, CONTROL& control, LPARAM value) override;
};

class DATADIALOGBOX : public DATADIALOG {
 public:
  DATADIALOGBOX(int templateId, const WINDOW& parent, HINSTANCE module = nullptr);

  LRESULT OnPushButton(int button) override;  // Cancel discards the changes first
  // Loads the controls, runs the dialog modally, stores the controls unless discarded.
  int RunModal(int noShow = 0) override;
};

#endif
