// String ids of the OSYS tests' own string table (osys_test.rc).
#define IDS_OSYSTEST_SHORT 4711
#define IDS_OSYSTEST_LONG 4712
#define IDS_OSYSTEST_MISSING 4713
