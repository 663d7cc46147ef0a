// fixturefile: writes the small input files the container tests read back.
#ifndef NUVEX_TESTS_CONTAINERS_FIXTUREFILE_H
#define NUVEX_TESTS_CONTAINERS_FIXTUREFILE_H

#include <string>

// Writes a fixture file in binary, exactly these bytes.
void WriteFixture(const char* name, const std::string& bytes);

#endif
