// osys_test_support: what the OSYS, REGISTRY and DLLINTERFACE tests share: the path of the child
// program osys_child.exe, independent registry reads through the system's reg.exe, and small file
// helpers.
#ifndef NUVEX_TESTS_OSYS_TEST_SUPPORT_H
#define NUVEX_TESTS_OSYS_TEST_SUPPORT_H

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/regtest.h"
#include "tests/support/testfiles.h"

// Folder of the running test program, with a trailing backslash.
std::string TestProgramDir();
// Full path of osys_child.exe (built beside the test program).
std::string ChildPath();


// The data of a REG_SZ value as reg.exe shows it ("/reg:32" or "/reg:64" view); found is false
// when reg.exe does not list it.
std::string RegQueryText(const std::string& key, const std::string& name, const char* view,
                         bool* found);

// The value of "key=" in a child record.
std::string RecordField(const std::string& record, const std::string& key);

// A name that no other test run uses (process id and a counter).
using REGTEST::UniqueName;

// Creates every folder of path (which ends without a backslash).
bool MakeFolders(const std::string& path);

#endif
