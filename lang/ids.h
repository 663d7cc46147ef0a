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

// The copy step: page texts while and after copying, the retry question of a member that
// could not be extracted ("$FILE", "$PROGRAM"), and the overwrite question (title; text with
// one "%s" for the file's description).
#define IDS_COPY_BUSY 2909
#define IDS_COPY_DONE 2911
#define IDS_COPY_RETRY 2988
#define IDS_OVERWRITE_TEXT 2992
#define IDS_OVERWRITE_TITLE 2993

// The program-group step: name of the uninstall shortcut in the program group ("$PROGRAM":
// the product name).
#define IDS_UNINSTALL_SHORTCUT 2998

// The removal wizard: the title of its windows and messages ("NuVex" is replaced by the
// product name), the step texts of its three pages, the question before anything is done
// ("$PROGRAM"), the question asked on Cancel, the question before the user's data is removed
// (two parts, "$PROGRAM" and "$DIR"), the heading when the removal is done and the removal
// page's text when the user's data went too; the page templates (feedback with the reason
// and its send button, keep or remove the user's data, removal).
#define IDS_UNINSTALL_TITLE 2901
#define IDS_FEEDBACK_TITLE 2932
#define IDS_FEEDBACK_DESC 2933
#define IDS_KEEPDATA_TITLE 2934
#define IDS_KEEPDATA_DESC 2935
#define IDS_REMOVE_TITLE 2936
#define IDS_REMOVE_DESC 2937
#define IDS_REMOVE_DONE 2938
#define IDS_REMOVE_DATAGONE 2939
#define IDS_REMOVE_DONE_DESC 2940  // the last removal page: its description and its text
#define IDS_REMOVE_DONE_TEXT 2941
#define IDS_REMOVE_QUESTION 2989
#define IDS_REMOVE_CANCEL_QUESTION 2997
#define IDS_REMOVEDATA_QUESTION 3008
#define IDS_REMOVEDATA_QUESTION2 3009
#define IDD_PAGE_FEEDBACK 2013
#define IDD_PAGE_KEEPDATA 2014
#define IDD_PAGE_REMOVE 2015
// What the removal could not remove: the heading of the list on its last page and the reason
// of each line (a file that could not be deleted, a folder that still holds files, a registry
// key that would not go, a file or empty folder in use that goes when the system starts next,
// a file in use that a per-user removal cannot leave to the next start).
#define IDS_REMOVE_LEFT 3400
#define IDS_LEFT_FILE 3401
#define IDS_LEFT_FOLDER 3402
#define IDS_LEFT_KEY 3403
#define IDS_LEFT_RESTART 3404
#define IDS_LEFT_NEEDSADMIN 3405
// The list of command-line switches that /? and /HELP show, in four parts joined by line ends
// (a string resource is read into at most 255 characters).
#define IDS_SWITCHES_HELP1 3600
#define IDS_SWITCHES_HELP2 3601
#define IDS_SWITCHES_HELP3 3602
#define IDS_SWITCHES_HELP4 3603
#define IDS_SWITCHES_HELP5 3604

// Results of the command verbs.
#define IDS_PRINTER_ADDED 3300
#define IDS_PRINTER_REMOVED 3301
#define IDS_REGISTRY_WRITE_FAILED 3302
#define IDS_REGISTRY_WRITTEN 3303

// The wizard frame: its template and header icons, the Finish caption of Cancel on the final step, and its
// controls (heading, description, header icon, header area, page area that receives the page,
// a control hidden by the frame, Back and Next; Cancel is IDCANCEL).
#define IDD_SETUPFRAME 10702
#define IDI_SETUPFRAME 10702
#define IDI_REMOVALFRAME 10703  // the header icon of the removal's pages
#define IDS_FINISH 3000
#define IDC_FRAME_HEADING 666
#define IDC_FRAME_DESCRIPTION 667
#define IDC_FRAME_ICON 916
#define IDC_FRAME_HEADER 915
#define IDC_FRAME_PAGEAREA 914
#define IDC_FRAME_HIDDEN 901
#define IDC_FRAME_BACK 148
#define IDC_FRAME_NEXT 149

// The install wizard's general pages and its driver: page templates (welcome, destination,
// licence, copying, program group, advertisement, finish), the heading and description of each
// step, the texts of the driver's error messages, the licence language (a decimal language
// code: 49 German, 12 French, anything else English), the question asked on Cancel and the
// closing message ("$PROGRAM").
#define IDD_PAGE_WELCOME 2001
#define IDD_PAGE_DESTINATION 2002
#define IDD_PAGE_LICENCE 2003
#define IDD_PAGE_COPY 2004
#define IDD_PAGE_PROGRAMGROUP 2005
#define IDD_PAGE_ADVERT 2006
#define IDD_PAGE_FINISH 2009
#define IDS_DESTINATION_TITLE 2902
#define IDS_DESTINATION_DESC 2903
#define IDS_LICENCE_TITLE 2904
#define IDS_LICENCE_DESC 2905
#define IDS_COPY_TITLE 2906
#define IDS_COPY_DESC 2907
#define IDS_WELCOME_TITLE 2912
#define IDS_WELCOME_DESC 2913
#define IDS_ADVERT_TITLE 2914
#define IDS_ADVERT_DESC 2915
#define IDS_PROGRAMGROUP_TITLE 2916
#define IDS_PROGRAMGROUP_DESC 2917
#define IDS_FINISH_TITLE 2918
#define IDS_FINISH_DESC 2919
#define IDS_ERROR_NOACTIVESYNC 2983
#define IDS_LICENCE_LANGUAGE 2984
#define IDS_ERROR_NOSETTINGS 2985
#define IDS_ERROR_NODAO 2986
#define IDS_CANCEL_QUESTION 2987
#define IDS_INSTALL_DONE 2994
#define IDS_CANCEL_AFTER_COPY 2996  // Cancel once the copy is done: the product stays installed
// The copy step's failures, one text per cause ("$FILE", "$REASON": the system's reason), the
// page text after a rolled-back copy, the checks made before the wizard (archives, a second
// installer, the settings file) and the destination page's checks ("$DIR", "$NEEDED", "$FREE").
#define IDS_FAIL_SPACE 3450
#define IDS_FAIL_DENIED 3451
#define IDS_FAIL_PATH 3452
#define IDS_FAIL_DAMAGED 3453
#define IDS_FAIL_OTHER 3454
#define IDS_FAIL_MISSING 3455
#define IDS_COPY_ROLLEDBACK 3456
#define IDS_ARCHIVE_DAMAGED 3457
#define IDS_ARCHIVE_MISSING 3458
#define IDS_ARCHIVE_COLLISION 3459
#define IDS_ALREADY_RUNNING 3460
#define IDS_DEST_SPACE 3461
#define IDS_DEST_PATHLONG 3462
#define IDS_DEST_PROTECTED 3472
#define IDS_SETTINGS_UTF16 3463
#define IDS_SETTINGS_BADLINES 3464
#define IDS_SETTINGS_INIKEY 3465
#define IDS_REMOVAL_RUNNING 3466
#define IDS_ARCHIVE_MEMBERLONG 3467  // the reason of a damaged archive: a member no folder can hold
#define IDS_SETTINGS_BADESCAPES 3480
#define IDS_SETTINGS_NOT1252 3481  // setup.cfg in UTF-8 with characters code page 1252 lacks
// The installer's own files refused before the wizard: the one-file installer damaged or cut
// short ("$FILE" the installer, "$REASON" what is wrong), a file beside a signed installer
// that its list does not match ("$FILE").
#define IDS_INSTALLER_DAMAGED 3474
#define IDS_INSTALLER_FILE_REFUSED 3475
// Who an installation is for: a product that refuses a per-user installation, and an elevated
// restart for all users that did not start.
#define IDS_SCOPE_NEEDSADMIN 3530
#define IDS_SCOPE_NOELEVATION 3531

// The pages of the main product line's hooks: data folder and subsystems (templates, step
// texts), the question whether an earlier version's settings are taken over (one "%s": the
// earlier version's folder), the subsystems list ("|"-separated), the question before the
// user's data folder is deleted at removal (two parts; "$PROGRAM", "$DIR"), and the notes on
// the destination page when an earlier version was found (version 5 and version 6 products).
#define IDD_PAGE_DATAFOLDER 2010
#define IDD_PAGE_SUBSYSTEMS 2011
#define IDS_DATAFOLDER_TITLE 2920
#define IDS_DATAFOLDER_DESC 2921
#define IDS_SUBSYSTEMS_TITLE 2922
#define IDS_SUBSYSTEMS_DESC 2923
#define IDS_XAV_IMPORT_QUESTION 2950
#define IDS_XAV_SUBSYSTEMS 2951
#define IDS_XAV_REMOVE_DATA1 3010
#define IDS_XAV_REMOVE_DATA2 3011
#define IDS_XAV5_DESTINATION_NOTE 3013
#define IDS_XAV6_DESTINATION_NOTE 3014

// Controls of the pages (ids within each page template).
#define IDC_PAGE_BUTTON 101
#define IDC_PAGE_TEXT 201
#define IDC_PAGE_TEXT2 202
#define IDC_PAGE_LIST 203
#define IDC_PAGE_SEND 110
#define IDC_PAGE_CHECK 301
#define IDC_PAGE_RADIO1 401
#define IDC_PAGE_RADIO2 402
#define IDC_PAGE_RADIO3 403
#define IDC_PAGE_RADIO4 404
#define IDC_PAGE_RADIO5 405
#define IDC_PAGE_SUBSYSTEMLIST 501
#define IDC_PAGE_HEADLINE1 650
#define IDC_PAGE_HEADLINE2 651
#define IDC_PAGE_PROGRESS 901
#define IDC_PAGE_PICTURE 2070
// The finish page's picture in setup.exe itself; pure red in it shows as the dialog colour.
#define IDB_FINISH 2070

// The mail dialog of the feedback mail: its template, title (string 2995 up to its first "|"),
// controls (receiver, sender, subject, text, status line, send button; Cancel is IDCANCEL),
// and the message of a mail refused because a header field holds a line break.
#define IDD_MAILDIALOG 2090
#define IDS_MAIL_TITLE 2995
#define IDC_MAIL_RECEIVER 1001
#define IDC_MAIL_SENDER 1002
#define IDC_MAIL_SUBJECT 1003
#define IDC_MAIL_TEXT 1004
#define IDC_MAIL_STATUS 1005
#define IDC_MAIL_SEND 1009
#define IDS_MAIL_LINEBREAK 3500

#endif
