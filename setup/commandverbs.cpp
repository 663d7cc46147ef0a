// commandverbs: the command verbs, tried in the order of their table; the first one present is
// executed and the others are ignored.
#include "setup/commandverbs.h"

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/strings/encodings.h"
#include "lang/ids.h"
#include "setup/setuphook.h"
#include "setup/userquestions.h"

namespace {

// The registry keys of the verbs lie below this key of HKEY_LOCAL_MACHINE.
const char* const kVerbKeyBase = "Software\\Nuvex\\";

// Field n (from 0) of a value whose fields are separated by "|"; a missing field is empty.
STRING Part(const STRING& value, int n) { return value.Token(n, "|", TOKEN_NONULL); }

// A verb's message box: no owner, the installer's title.
void ShowResult(bool error, int textid) {
  STRING title = OSYS::GetStringFromResource(IDS_SETUP_TITLE);
  STRING text = OSYS::GetStringFromResource(textid);
  if (error)
    SETUP::ReportFailure(nullptr, title, text);
  else
    SETUP::Tell(nullptr, title, text);
}

// Hands the request to the SetupHook of an external hook library. The built-in SetupHook does
// nothing, so without a library there is nothing to hand over and nothing to report as done.
int VerbAdmin(const STRING& value) {
  if (!fpSetupHook || fpSetupHook == SETUP::SetupHookDummy) {
    Logit("SETUP::RunCommandVerbs ADMIN %s not done: no hook library with SetupHook loaded\n",
          value.CharPtr());
    return 0;
  }
  int answer = SETUP::CallSetupHook(SETUPHOOK_ADMIN, value.CharPtr());
  Logit("SETUP::RunCommandVerbs ADMIN %s: the hook returned %d\n", value.CharPtr(), answer);
  if (answer && value == "ADDPRINTER") ShowResult(false, IDS_PRINTER_ADDED);
  if (answer && value == "REMOVEPRINTER") ShowResult(false, IDS_PRINTER_REMOVED);
  return 0;
}

// Writes data as the REG_BINARY value name (part 1) of the key named by part 0, created when
// missing. The message tells the result unless quiet.
int WriteBinary(const STRING& value, const BINARY& data, bool quiet) {
  STRING keyname = Part(value, 0);
  STRING name = Part(value, 1);
  REGISTRY key(HKEY_LOCAL_MACHINE, kVerbKeyBase, keyname.CharPtr(), REGISTRY_CREATE);
  int ok = key.Write(name.CharPtr(), data.Buffer, data.StrLen);
  Logit("SETUP::RunCommandVerbs write %s%s value %s, %d bytes, ok=%d\n", kVerbKeyBase,
        keyname.CharPtr(), name.CharPtr(), data.StrLen, ok);
  if (!quiet) ShowResult(!ok, ok ? IDS_REGISTRY_WRITTEN : IDS_REGISTRY_WRITE_FAILED);
  return ok;
}

int VerbWriteReg(const STRING& value) {
  STRING text = Part(value, 2);
  return WriteBinary(value, BINARY(text.Buffer, text.StrLen + 1), false);
}

int VerbWriteHexReg(const STRING& value) {
  return WriteBinary(value, Part(value, 2).FromHex(), Part(value, 3).atoi() != 0);
}

int VerbDeleteReg(const STRING& value) {
  STRING keyname = Part(value, 0);
  STRING name = Part(value, 1);
  REGISTRY key(HKEY_LOCAL_MACHINE, kVerbKeyBase, keyname.CharPtr(), REGISTRY_CREATE);
  int ok = key.DeleteValue(name.CharPtr());
  Logit("SETUP::RunCommandVerbs delete %s%s value %s, ok=%d\n", kVerbKeyBase, keyname.CharPtr(),
        name.CharPtr(), ok);
  return 0;
}

// An existing target is only replaced when the overwrite part is nonzero.
int VerbCopyFile(const STRING& value) {
  FILENAME source(Part(value, 0));
  FILENAME target(Part(value, 1));
  return source.CopyTo(target, Part(value, 2).atoi() != 0);
}

// The whole value names the one file.
int VerbDeleteFile(const STRING& value) { return FILENAME(value).Delete(); }

const struct {
  const char* Name;
  int (*Run)(const STRING& value);
} kVerbs[] = {{"ADMIN", VerbAdmin},         {"WRITEREG", VerbWriteReg},
              {"WRITEHEXREG", VerbWriteHexReg}, {"DELETEREG", VerbDeleteReg},
              {"COPYFILE", VerbCopyFile},   {"DELETEFILE", VerbDeleteFile}};

}  // namespace

int RunCommandVerbs(int& exitcode) {
  for (const auto& verb : kVerbs) {
    if (!TestArgValue(verb.Name, 0)) continue;
    STRING value = GetArgValue(verb.Name, 0);
    value.NonNull();
    Logit("SETUP::RunCommandVerbs %s %s\n", verb.Name, value.CharPtr());
    exitcode = verb.Run(value);
    Logit("SETUP::RunCommandVerbs %s done, exit code %d\n", verb.Name, exitcode);
    return 1;
  }
  return 0;
}
