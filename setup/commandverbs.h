// commandverbs: RunCommandVerbs, the single administrative actions that setup.exe performs from
// its command line instead of a wizard, for other installers and scripts:
//   /ADMIN:request                  hands the request to the external hook library
//   /WRITEREG:key|name|text         the text and its zero byte as a REG_BINARY value
//   /WRITEHEXREG:key|name|hex|quiet the bytes of the hexadecimal text as a REG_BINARY value
//   /DELETEREG:key|name             deletes the value
//   /COPYFILE:source|target|overwrite
//   /DELETEFILE:path
// ("-VERB value" in two arguments works as well). Keys are HKEY_LOCAL_MACHINE
// "Software\Nuvex\" + key. Every value goes to the registry or the file system as it stands;
// nothing is handed to a command interpreter.
#ifndef NUVEX_SETUP_COMMANDVERBS_H
#define NUVEX_SETUP_COMMANDVERBS_H

// Executes the first verb of the list above that the command line carries and sets exitcode
// (1 for a successful write, copy or deletion, 0 otherwise). 1 when a verb was found and
// handled, 0 when there is none.
int RunCommandVerbs(int& exitcode);

#endif
