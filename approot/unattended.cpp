// unattended: reading the switches of an unattended run.
#include "approot/unattended.h"

#include "approot/approot.h"
#include "approot/logit.h"

namespace {

// Whether argument is the switch name ("/NAME" or "-NAME", any case).
bool IsSwitch(const STRING& argument, const char* name) {
  if (argument.Length() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
  return argument.Mid(1) == name;
}

// The value of argument when it is "/NAME=value" or "/NAME:value"; a null string otherwise.
STRING ValueOf(const STRING& argument, const char* name) {
  const STRING head = STRING("/") || name;
  const int length = head.Length();
  if (argument.Length() <= length || (argument[0] != '/' && argument[0] != '-')) return STRING();
  if (!(argument.Mid(1, length - 1) == name)) return STRING();
  const char separator = argument[length];
  if (separator != '=' && separator != ':') return STRING();
  return argument.Mid(length + 1);
}

}  // namespace

UNATTENDED UNATTENDED::FromArguments(const STRINGARRAY& args) {
  UNATTENDED options;
  for (int i = 1; i < args.NumItems(); i++) {
    const STRING& argument = *args.Get(i);
    if (IsSwitch(argument, "SILENT") && options.Level < UNATTENDED_SILENT)
      options.Level = UNATTENDED_SILENT;
    else if (IsSwitch(argument, "VERYSILENT"))
      options.Level = UNATTENDED_VERYSILENT;
    else if (IsSwitch(argument, "NOICONS"))
      options.NoIcons = true;
    else if (IsSwitch(argument, "REMOVEUSERDATA"))
      options.RemoveUserData = true;
    else if (IsSwitch(argument, "?") || IsSwitch(argument, "HELP"))
      options.Help = true;
    const struct {
      const char* Name;
      STRING* Value;
    } valued[] = {{"DIR", &options.Destination},
                  {"GROUP", &options.Group},
                  {"LOG", &options.LogFile}};
    STRING* target = nullptr;
    STRING value;
    for (const auto& named : valued) {
      value = ValueOf(argument, named.Name);
      if (value.Buffer) {
        target = named.Value;
        break;
      }
    }
    if (!target) continue;
    // A value that opens a quote runs on to the argument that closes it.
    if (value.Left(1) == "\"") {
      value = value.Mid(1);
      while (value.Right(1) != "\"" && i + 1 < args.NumItems()) value = value || " " || *args.Get(++i);
      if (value.Right(1) == "\"") value = value.Left(value.Length() - 1);
    }
    // "/LOG:number" is the diagnostic log level, not a file.
    if (target == &options.LogFile && ValueOf(argument, "LOG").Buffer && argument[4] == ':') {
      bool number = !value.IsEmpty();
      for (int k = 0; k < value.Length(); k++) number &= value[k] >= '0' && value[k] <= '9';
      if (number) continue;
    }
    *target = value;
  }
  return options;
}

const UNATTENDED& UNATTENDED::Run() {
  static const UNATTENDED options = [] {
    const UNATTENDED read = FromArguments(gArgs);
    Logit("UNATTENDED::Run level=%d, dir=%s, group=%s, noicons=%d, log=%s, removeuserdata=%d, "
          "help=%d\n",
          read.Level, read.Destination.CharPtr(), read.Group.CharPtr(), read.NoIcons ? 1 : 0,
          read.LogFile.CharPtr(), read.RemoveUserData ? 1 : 0, read.Help ? 1 : 0);
    return read;
  }();
  return options;
}
