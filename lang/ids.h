// ids: the numbers of the strings and dialog templates in the language libraries.
//
// One header for the resource scripts of all languages (lang/*.rc) and for the program that
// loads the texts by number, so that both always agree. Plain #defines only: windres reads it.
#ifndef NUVEX_LANG_IDS_H
#define NUVEX_LANG_IDS_H

// Title of a message box whose caller gives none.
#define IDS_MSGBOX_TITLE 10001

// Title of the installer's windows and messages ("NuVex" is replaced by the product name).
#define IDS_SETUP_TITLE 2900

// Language suffix of setting keys: "WelcomeMsg" plus this suffix is the key's variant in the
// library's language (".eng", ".ger", ".fre", ".hun").
#define IDS_LANGUAGE_SUFFIX 2980

// Results of the command verbs.
#define IDS_PRINTER_ADDED 3300
#define IDS_PRINTER_REMOVED 3301
#define IDS_REGISTRY_WRITE_FAILED 3302
#define IDS_REGISTRY_WRITTEN 3303

// The wizard frame: its template, the Finish caption of Cancel on the final step, and its
// controls (heading, description, header icon, header area, page area that receives the page,
// a control hidden by the frame, Back and Next; Cancel is IDCANCEL).
#define IDD_SETUPFRAME 10702
#define IDS_FINISH 3000
#define IDC_FRAME_HEADING 666
#define IDC_FRAME_DESCRIPTION 667
#define IDC_FRAME_ICON 916
#define IDC_FRAME_HEADER 915
#define IDC_FRAME_PAGEAREA 914
#define IDC_FRAME_HIDDEN 901
#define IDC_FRAME_BACK 148
#define IDC_FRAME_NEXT 149

#endif
