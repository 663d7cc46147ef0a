// encodings: the text encodings of STRING's bytes, for setting files (Base64 and backslash
// escapes), registry data given as hexadecimal digits, and mail bodies and authentication.
// They are members of STRING (declared in strings.h, implemented in encodings.cpp), leave the
// source unchanged and return a new string:
//   STRING ToHex() const                two lower-case digits per byte; null for null or empty
//   BINARY FromHex() const              one byte per pair of digits (scanf "%2x"); never null
//   STRING Base64Encode(bool crlf) const  RFC 4648 Base64 in lines of at most 76 characters;
//                                       with crlf every line ends with "\r\n"; never null
//   STRING Base64Decode() const         bytes outside the alphabet are skipped; "=" ends it;
//                                       an unfinished last group gives nothing
//   BINARY Unescape(bool allowunknown) const
//                                       \0 \\ \n \r \t \z \xHH; other escapes keep both bytes
//                                       with allowunknown, else are reported (assertion "FALSE")
//                                       and keep only the second byte
// Include this header where the encodings are used; it brings STRING with it.
#ifndef NUVEX_STRINGS_ENCODINGS_H
#define NUVEX_STRINGS_ENCODINGS_H

#include "framework/strings/strings.h"

#endif
