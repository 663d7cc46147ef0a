// frametest_ids: the test page of the wizard frame's tests (frame_test.rc).
#ifndef NUVEX_TESTS_SETUP_FRAMETEST_IDS_H
#define NUVEX_TESTS_SETUP_FRAMETEST_IDS_H

#define IDD_TESTPAGE 30001
#define IDC_TEST_EDIT 3001
#define IDC_TEST_CHECK 3002

#endif
