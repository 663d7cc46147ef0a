// arguments: the command-line splitter behind gArgs. The argument queries (TestArg,
// TestArgValue, GetArgValue) are declared in approot.h and live in arguments.cpp as well.
// Platform-neutral.
#ifndef NUVEX_APPROOT_ARGUMENTS_H
#define NUVEX_APPROOT_ARGUMENTS_H

// Slots of a split command line: at most 254 arguments are split off, the rest of the line is
// one more.
constexpr int NUVEX_ARGSLOTS = 256;
constexpr int NUVEX_ARGSPLIT = 254;

// Splits line in place at blanks (code 32 only; tabs do not separate). An argument that begins
// with a double quote runs to the next double quote, which is dropped with the opening one.
// When no end is found the rest is the last argument (an unclosed quote is dropped); after
// 254 arguments the whole rest, quotes included, is the last argument. Leading and trailing
// blanks never make arguments. Returns the number of slots filled (at most 255).
int SplitCommandLine(char* line, char* slots[NUVEX_ARGSLOTS]);

#endif
