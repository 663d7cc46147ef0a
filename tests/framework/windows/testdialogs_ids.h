// testdialogs_ids: ids of the dialog templates and controls in testdialogs.rc.
#ifndef NUVEX_TESTS_WINDOWS_TESTDIALOGS_IDS_H
#define NUVEX_TESTS_WINDOWS_TESTDIALOGS_IDS_H

// Templates.
#define IDD_CONTROLS 1000    // popup dialog with one control of every kind
#define IDD_MARKER_RC0 1001  // control 800 reads "WM_INITDIALOG:RC=0"
#define IDD_MARKER_OTHER 1002
#define IDD_PAGE 1003        // child-style dialog
#define IDD_FOCUS 1004       // controls that do and do not take the first focus
#define IDD_DATA 1005        // a data dialog page
#define IDM_MAIN 1100        // menu of a framework window
#define IDM_ITEM 4001

// Controls.
#define IDC_APPLY 110
#define IDC_EDIT1 201
#define IDC_EDIT2 202
#define IDC_CHECK 301
#define IDC_RADIO1 401
#define IDC_RADIO2 402
#define IDC_RADIO3 403
#define IDC_LIST 501
#define IDC_MULTILIST 502
#define IDC_DDLIST 601
#define IDC_DDCOMBO 602
#define IDC_SCROLL 701
#define IDC_MARKER 800
#define IDC_BEFORE 900
#define IDC_PLACEHOLDER 901
#define IDC_AFTER 902
#define IDC_HELP2 65532

#define IDC_STATIC1 101
#define IDC_DISABLED 102
#define IDC_RADIO_OFF 103
#define IDC_RADIO_ON 104
#define IDC_FIRSTEDIT 105

#define IDC_BROWSE 120
#define IDC_SEND 130
#define IDC_MULTIEDIT 203
#define IDC_EDIT1_LABEL 55201

#endif
