// cfgcheck: the rules of CFGCHECK (see cfgcheck.h). Lines are parsed one by one with HASH to
// place the parser's reports; the whole text is parsed once more for the table the installer
// works with, and every language's merge of it is checked entry by entry.
#include "tools/cfgcheck/cfgcheck.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "approot/logit.h"
#include "framework/containers/hash.h"
#include "framework/containers/localizesettings.h"
#include "framework/strings/tokenwalk.h"
#include "setup/programcommand.h"
#include "setup/settingkeys.h"

namespace {

// The parser's reports (assertions) while one line is parsed.
std::vector<std::string>* gParserReports = nullptr;

// Only the expression is kept. A null one is stored as "", so that the report still counts: Check
// asks whether any came, not what they say.
void CollectReport(const char* expression, const char* sourcefile, int line, const char* addinfo) {
  if (gParserReports) gParserReports->push_back(expression ? expression : "");
}

// Parses text with HASH, collecting the parser's reports in reports (may be null).
HASH Parse(const STRING& text, std::vector<std::string>* reports) {
  // A caller that passes null does not want the reports, but they must not reach the previous
  // observer either, so they are gathered here and dropped.
  std::vector<std::string> ignored;
  gParserReports = reports ? reports : &ignored;
  // The observer is swapped only around the constructor, where the parser reports; asserts raised
  // later go to the previous one again. The list is set first, as CollectReport drops what comes
  // without one.
  ASSERTOBSERVER previous = SetAssertObserver(CollectReport);
  HASH table(text);
  SetAssertObserver(previous);
  // ignored ends with this call, so the pointer must not be left on it.
  gParserReports = nullptr;
  return table;
}

// N is deduced from the table passed in, so a key added to the table is covered without a count to
// maintain.
template <size_t N>
bool InList(const STRING& name, const SETTINGKEY (&keys)[N]) {
  for (const SETTINGKEY& key : keys)
    if (name == key.Name) return true;
  return false;
}

// Expects the bare name: whole names are compared, so language suffix and continuation number must
// be off already.
bool IsKnownKey(const STRING& name, CFGFILE kind) {
  return kind == CFGFILE_ADVERTISEMENT ? InList(name, ADVERTKEY::All)
                                       : InList(name, SETUPKEY::All);
}

// The suffix of suffixes that key ends with (ignoring case), or a null string.
STRING SuffixOf(const STRING& key, const STRINGARRAY& suffixes) {
  for (int i = 0; i < suffixes.NumItems(); i++) {
    const STRING& suffix = *suffixes.Get(i);
    // The key must be longer than the suffix, so ".ger" alone is no variant of an empty name. An
    // empty suffix would end every key and is passed over.
    if (suffix.Length() > 0 && key.Length() > suffix.Length() &&
        key.Right(suffix.Length()) == suffix)
      return suffix;
  }
  // Callers test Buffer to tell this null string from a suffix found.
  return STRING();
}

// "X_n" with X free of "_" and n one of 0 to 23 written in decimal: X; otherwise null.
STRING ContinuedKey(const STRING& key) {
  int at = -1;
  for (int i = key.Length() - 1; i >= 0 && at < 0; i--)
    if (key[i] == '_') at = i;
  // Position 0 is refused like a missing "_": "_0" has no key in front of the number.
  if (at <= 0) return STRING();
  STRING base = key.Left(at), number = key.Mid(at + 1);
  if (base.Pos("_") >= 0) return STRING();
  // Comparing with each number as written, instead of converting, refuses other spellings:
  // "WelcomeMsg_01" and "WelcomeMsg_24" give null, "WelcomeMsg_0" gives "WelcomeMsg".
  for (int n = 0; n < SETTINGS_CONTINUATION_PARTS; n++)
    if (std::strcmp(number.CharPtr(), STRING::FromInt(n).CharPtr()) == 0) return base;
  return STRING();
}

// Whether the file sets key itself or in one language's variant.
bool FileSets(const STRINGARRAY& keys, const STRING& key, const STRINGARRAY& suffixes) {
  // Continuation lines do not count: "FinishMsg_0" is not "FinishMsg" and has no suffix to lose.
  // "FinishMsg.eng" does count, once ".eng" is cut off.
  for (int i = 0; i < keys.NumItems(); i++) {
    const STRING& k = *keys.Get(i);
    if (k == key) return true;
    STRING suffix = SuffixOf(k, suffixes);
    if (suffix.Buffer && k.Left(k.Length() - suffix.Length()) == key) return true;
  }
  return false;
}

// The || is STRING's own operator and joins texts. Both sides are evaluated, and one of them must
// be a STRING, since || between two plain literals is a truth value.
STRING Quoted(const STRING& text) { return "\"" || text || "\""; }

STRING SuffixList(const STRINGARRAY& suffixes) {
  STRING list("");
  for (int i = 0; i < suffixes.NumItems(); i++)
    list.Append(i ? ", " : "").Append(*suffixes.Get(i));
  return list;
}

// The problem of a key name, or a null string when the installer reads the key.
STRING KeyProblem(const STRING& key, const STRINGARRAY& keys, const STRINGARRAY& suffixes,
                  CFGFILE kind) {
  // The name is peeled from the right, first the suffix, then the number, so "FinishMsg_1.ger" is
  // read as part 1 of FinishMsg in German.
  STRING name = key;
  if (key.Pos(".") >= 0) {
    STRING suffix = SuffixOf(key, suffixes);
    if (!suffix.Buffer)
      return STRING("no language's suffix (") || SuffixList(suffixes) ||
             ") ends the key; the installer drops it";
    name = key.Left(key.Length() - suffix.Length());
  }
  // A name with "_" passes only as a continuation; it is not looked up as a whole.
  if (name.Pos("_") >= 0) {
    STRING base = ContinuedKey(name);
    if (base.Buffer && IsKnownKey(base, kind)) {
      // keys holds the whole file, so the key continued may stand on a later line.
      if (FileSets(keys, base, suffixes)) return STRING();
      return "continues " || Quoted(base) ||
             ", which the file does not set; the installer ignores it";
    }
  } else if (IsKnownKey(name, kind)) {
    return STRING();
  }
  // When taking off blanks gives a known key, the message names them as the cause: "AppName =A"
  // sets "AppName " with the blank, not "AppName".
  STRING stripped = name;
  stripped.Strip('B', " \t");
  if (stripped != name && IsKnownKey(stripped, kind))
    return STRING("unknown key (blanks around \"=\" belong to the key)");
  return STRING("unknown key");
}

// --- Entries of the four list keys -------------------------------------------------------

int FieldCount(const STRING& entry) {
  // Counts separators plus one, so empty fields count too: "H;h.exe;;:1" has four and "B" has one.
  int n = 1;
  for (int i = 0; i < entry.Length(); i++) n += entry[i] == ';';
  return n;
}

// Empty fields keep their place, so in "H;h.exe;;:1" index 3 is ":1". A field the entry lacks
// comes back empty, and the rules treat it like one left blank.
STRING Field(const STRING& entry, int index) { return entry.Token(index, ";", TOKEN_NONULL); }

bool HasAny(const STRING& text, const char* chars) {
  // The zero byte is tested first because strchr also finds the terminating zero of chars.
  for (int i = 0; i < text.Length(); i++)
    if (text[i] && std::strchr(chars, text[i])) return true;
  return false;
}

// Whether path stays below the folder it is taken in: not empty, no drive, no leading
// separator, no part that is empty, "." or "..". Both "\" and "/" separate parts.
bool StaysInside(const STRING& path) {
  if (path.IsEmpty() || path.Pos(":") >= 0) return false;
  STRING parts = path;
  // With one kind of separator left to split at, "..\D" is caught like "../D".
  parts.Replace("\\", "/");
  STRING part;
  // "/etc/a.ini" and "docs//a.ini" both give an empty part. "docs/../a.ini" is refused too,
  // although it would end up inside.
  for (TOKENWALK walk(parts, "/"); walk.Next(part);)
    if (part.IsEmpty() || part == "." || part == "..") return false;
  return true;
}

bool IsInteger(const STRING& text) {
  // The minus is skipped only when something follows it: "-3" passes, while "-" alone fails on the
  // digit test.
  int i = (text.Length() > 1 && text[0] == '-') ? 1 : 0;
  if (i >= text.Length()) return false;
  for (; i < text.Length(); i++)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The checks do not stop at the first problem, so one entry can add several. Name, target and icon
// are judged; the arguments in field 2 are taken as they are.
void ShortcutProblems(const STRING& entry, std::vector<std::string>& out) {
  if (FieldCount(entry) > 4)
    out.push_back("more than four fields (name;target;arguments;icon)");
  STRING name = Field(entry, 0), target = Field(entry, 1), icon = Field(entry, 3);
  if (name.IsEmpty())
    out.push_back("no name");
  else if (!StaysInside(name) || HasAny(name, "<>\"?*"))
    out.push_back("the name is no file name inside the program group");
  // Leading "*" and "#" are marks in front of the target and not part of it; "C;*#" has nothing
  // behind them and so has no target.
  STRING bare = target;
  bare.Strip('L', "*#");
  if (bare.IsEmpty()) out.push_back("no target");
  if (!icon.IsEmpty()) {
    STRING file = icon.Token(0, ":", TOKEN_NONULL);
    int colon = icon.Pos(":");
    // Without a ":" the index is taken as "0", so a bare "g.ico" passes. "g.ico:one" splits into
    // "g.ico" and "one", and ":1" into an empty file and "1".
    STRING index = colon >= 0 ? icon.Mid(colon + 1) : STRING("0");
    if (file.IsEmpty()) out.push_back("the icon field names no file (file:index)");
    if (!IsInteger(index))
      out.push_back(std::string("the icon index ") + Quoted(index).CharPtr() + " is no number");
  }
}

// An icon field as FileTypes takes it: a file ending in ".ico", or any file with ",index".
bool LooksLikeIcon(const STRING& field) {
  if (field.Length() > 4 && field.Right(4) == ".ico") return true;
  const int comma = field.Pos(",");
  // A blank means a command with arguments, not an icon. "acme.exe,1" has its comma at 8 and the
  // number behind it, so it passes; "acme.exe" has no comma and fails.
  return comma > 0 && field.Pos(" ") < 0 && IsInteger(field.Mid(comma + 1));
}

void FileTypeProblems(const STRING& entry, std::vector<std::string>& out) {
  if (FieldCount(entry) > 5)
    out.push_back("more than five fields (extension;class=description;open;icon;options)");
  STRING extension = Field(entry, 0), names = Field(entry, 1), open = Field(entry, 2),
         icon = Field(entry, 3), options = Field(entry, 4);
  // Class name and description share the second field: "D=Doc" gives both, "D" leaves the
  // description empty and "=Doc" the class name.
  STRING classname = names.Token(0, "=", TOKEN_NONULL);
  STRING description = names.Token(1, "=", TOKEN_NONULL);
  if (extension.IsEmpty())
    out.push_back("no extension");
  else if (extension[0] != '.' || extension.Pos("\\") >= 0)
    out.push_back("the extension must begin with \".\" and hold no \"\\\"");
  if (classname.IsEmpty())
    out.push_back("no class name (class=description)");
  else if (classname.Pos("\\") >= 0)
    out.push_back("the class name must hold no \"\\\"");
  if (description.IsEmpty()) out.push_back("no description (class=description)");
  if (open.IsEmpty()) out.push_back("no open command (\"{null}\" registers none)");
  // With the command left out, the icon moves up into its place: in ".acn;Acme.Note=Acme
  // note;acme.ico" field 2 is "acme.ico" and field 3 is empty. This test must come before "no
  // icon", which would point at the wrong field.
  if (icon.IsEmpty() && LooksLikeIcon(open))
    out.push_back(std::string("no open command: the third field ") + Quoted(open).CharPtr() +
                  " is an icon; the fields are extension;class=description;open command;icon");
  else if (icon.IsEmpty())
    out.push_back("no icon");
  // Pos tells case apart here, so "{TextEdit}" is reported. It is enough that the options contain
  // "{textedit}" somewhere.
  if (!options.IsEmpty() && options.Pos("{textedit}") < 0)
    out.push_back(std::string("the options ") + Quoted(options).CharPtr() +
                  " have no effect; only \"{textedit}\" (exact case) is known");
}

// An archive member as the lists name it: relative, "/" between folders ("\" counts as "/").
bool IsMemberName(const STRING& name) { return StaysInside(name); }

// The pattern test stands before the path test, because "*.ini" is a relative path and would pass
// there. The question text in field 1 is not judged.
void OverwriteProblems(const STRING& entry, std::vector<std::string>& out) {
  if (FieldCount(entry) > 2) out.push_back("more than two fields (member;question text)");
  STRING member = Field(entry, 0);
  member.Strip('B', " \t");
  if (member.IsEmpty())
    out.push_back("no member name");
  else if (HasAny(member, "*?"))
    out.push_back("patterns are not matched here; name the member exactly");
  else if (!IsMemberName(member))
    out.push_back("no archive member has this name (relative path, \"/\" between folders)");
}

// Unlike in AskOverwrite, "*" and "?" are allowed. What follows the first ";" is not looked at, so
// "*.ini;kept" is judged as "*.ini".
void ProtectionProblems(const STRING& entry, std::vector<std::string>& out) {
  STRING pattern = Field(entry, 0);
  pattern.Strip('B', " \t");
  if (pattern.IsEmpty())
    out.push_back("no pattern");
  else if (!IsMemberName(pattern))
    out.push_back("no archive member matches (relative path, \"/\" between folders)");
}

typedef void (*ENTRYRULES)(const STRING& entry, std::vector<std::string>& out);

// Ties a list key to the function that judges its entries. That function adds bare phrases;
// ListProblems puts key, number and entry in front.
struct LISTKEY {
  const SETTINGKEY& Key;
  ENTRYRULES Rules;
};

// Check goes through the rows in this order, which is therefore the order of the reports.
const LISTKEY kListKeys[] = {{SETUPKEY::StartmenuOpts, ShortcutProblems},
                             {SETUPKEY::FileTypes, FileTypeProblems},
                             {SETUPKEY::AskOverwrite, OverwriteProblems},
                             {SETUPKEY::ProtectedFiles, ProtectionProblems}};

// The problems of every entry of value, each with its entry: '"Key" entry n ("entry"): problem'.
std::vector<std::pair<STRING, std::string>> ListProblems(const LISTKEY& list, const STRING& value) {
  // The entry is returned beside its line so that Check can ask WhereIs where it was written.
  std::vector<std::pair<STRING, std::string>> lines;
  STRING entry;
  for (TOKENWALK walk(value, "|"); walk.Next(entry);) {
    entry.Strip('B', " \t");
    // Blank entries are passed over but keep their number: in "a| |b" the entry "b" is number 3.
    if (entry.IsEmpty()) continue;
    std::vector<std::string> problems;
    list.Rules(entry, problems);
    for (const std::string& problem : problems) {
      STRING line;
      line.Format("\"%s\" entry %d (%s): %s", list.Key.Name, walk.Index() + 1,
                  Quoted(entry).CharPtr(), problem.c_str());
      lines.emplace_back(entry, line.CharPtr());
    }
  }
  return lines;
}

// One line of the file that sets a key: its number, the key as written and the value.
struct SETLINE {
  // Counts from 1; WhereIs uses 0 for no line found.
  int Number;
  STRING Key;
  STRING Value;
};

// The key a line's key feeds after the merge: without its language suffix and continuation
// number.
STRING BaseKeyOf(const STRING& key, const STRINGARRAY& suffixes) {
  // The suffix goes first because it stands last: "FinishMsg_1.ger" becomes "FinishMsg_1" and then
  // "FinishMsg".
  STRING name = key;
  STRING suffix = SuffixOf(key, suffixes);
  if (suffix.Buffer) name = key.Left(key.Length() - suffix.Length());
  STRING base = ContinuedKey(name);
  return base.Buffer ? base : name;
}

// "line n: " for the first line feeding key whose value holds text (or, when none does, the
// first line feeding key); empty when no line sets the key.
STRING WhereIs(const std::vector<SETLINE>& lines, const char* key, const STRING& text,
               const STRINGARRAY& suffixes) {
  int first = 0;
  for (const SETLINE& line : lines) {
    if (!(BaseKeyOf(line.Key, suffixes) == key)) continue;
    if (!first) first = line.Number;
    if (text.IsEmpty() || line.Value.Pos(text.CharPtr()) >= 0) {
      first = line.Number;
      break;
    }
  }
  STRING where("");
  if (first) where.Format("line %d: ", first);
  return where;
}

// Whether text holds bytes above 0x7F and every one of them belongs to a well-formed UTF-8
// sequence of two to four bytes: text an editor saved as UTF-8, which Windows-1252 shows as
// two or three wrong letters per character.
bool IsUtf8Text(const STRING& text) {
  bool multibyte = false;
  // The range tests need unsigned bytes: where plain char is signed, 0xC3 would be negative.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.CharPtr());
  for (int i = 0, n = text.Length(); i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    // The lead byte tells the length; 0 marks a byte that cannot start a sequence. In
    // "N\xC3\xB6tes" 0xC3 asks for two bytes and 0xB6 fits, so the text is UTF-8. In "N\xF6tes"
    // 0xF6 gives 0, and the text is taken as Windows-1252.
    const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (!length || i + length > n) return false;
    for (int k = 1; k < length; k++)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    multibyte = true;
    i += length;
  }
  return multibyte;
}

// The languages' merges of table, one per suffix.
std::vector<HASH> Merges(const HASH& table, const STRINGARRAY& suffixes) {
  std::vector<HASH> merges;
  for (int s = 0; s < suffixes.NumItems(); s++) {
    // LocalizeSettings changes the table it is given, so each language gets its own copy. A merge
    // stands at the position of its suffix, which LanguagesNote relies on.
    merges.push_back(table);
    LocalizeSettings(merges.back(), *suffixes.Get(s));
  }
  return merges;
}

// " [.ger .hun]" when only some of the languages are meant, else "".
STRING LanguagesNote(const std::vector<bool>& hit, const STRINGARRAY& suffixes) {
  // hit has one flag per suffix, in the same order: {false, true} with .eng and .ger gives "
  // [.ger]".
  STRING note("");
  int count = 0;
  for (size_t s = 0; s < hit.size(); s++)
    if (hit[s]) note.Append(count++ ? " " : "").Append(*suffixes.Get((int)s));
  if (count == 0 || count == (int)hit.size()) return STRING("");
  return " [" || note || "]";
}

// The keys without which the product cannot be installed and removed as the user expects.
const struct {
  const SETTINGKEY& Key;
  const char* Why;
} kRequired[] = {
    {SETUPKEY::AppName,
     "the product's name in the wizard, its shortcuts and the list of installed programs"},
    {SETUPKEY::AppVersion, "the version the welcome page compares with the installed one"},
    {SETUPKEY::IniKey,
     "the name of the uninstall entry; without it the product cannot be removed"},
};

// Problems of the whole settings, each judged in every language's merge.
void WholeFileProblems(const HASH& table, const std::vector<SETLINE>& lines,
                       const STRINGARRAY& suffixes, STRINGARRAY& report) {
  const std::vector<HASH> merges = Merges(table, suffixes);
  for (const auto& required : kRequired) {
    std::vector<bool> empty;
    for (const HASH& merged : merges) {
      HASH copy = merged;
      STRING value = copy[required.Key.Name];
      value.NonNull().Strip('B', " \t");
      empty.push_back(value.IsEmpty());
    }
    if (std::find(empty.begin(), empty.end(), true) == empty.end()) continue;
    report.Add(WhereIs(lines, required.Key.Name, STRING(""), suffixes) || Quoted(STRING(required.Key.Name)) ||
               " is required (" || STRING(required.Why) || ")" || LanguagesNote(empty, suffixes));
  }
  std::vector<bool> blank;
  for (const HASH& merged : merges) {
    HASH copy = merged;
    const STRING path = copy[SETUPKEY::InstallPath.Name];
    blank.push_back(path.Length() > 0 &&
                    (path[path.Length() - 1] == ' ' || path[path.Length() - 1] == '\t'));
  }
  if (std::find(blank.begin(), blank.end(), true) != blank.end())
    report.Add(WhereIs(lines, SETUPKEY::InstallPath.Name, STRING(""), suffixes) ||
               "\"InstallPath\": ends in a blank, which Windows drops from folder names, so "
               "copying fails midway; remove it" || LanguagesNote(blank, suffixes));

  // Who the product is installed for: one of three words; a per-user product cannot also be
  // one that needs administrator rights.
  std::vector<bool> badscope, contradiction;
  for (const HASH& merged : merges) {
    HASH copy = merged;
    STRING scope = copy[SETUPKEY::InstallScope.Name];
    scope.NonNull().Strip('B', " \t");
    const bool known = scope.IsEmpty() || scope == "machine" || scope == "user" || scope == "ask";
    badscope.push_back(!known);
    contradiction.push_back(scope == "user" &&
                            copy[SETUPKEY::NeedsAdministrator.Name].atoi() != 0);
  }
  if (std::find(badscope.begin(), badscope.end(), true) != badscope.end())
    report.Add(WhereIs(lines, SETUPKEY::InstallScope.Name, STRING(""), suffixes) ||
               "\"InstallScope\": must be machine, user or ask" ||
               LanguagesNote(badscope, suffixes));
  if (std::find(contradiction.begin(), contradiction.end(), true) != contradiction.end())
    report.Add(WhereIs(lines, SETUPKEY::InstallScope.Name, STRING(""), suffixes) ||
               "\"InstallScope\": user, but \"NeedsAdministrator\" refuses a per-user "
               "installation, so the product could never be installed; choose machine or ask" ||
               LanguagesNote(contradiction, suffixes));

  // The key name of the uninstall entry: the system refuses longer ones.
  std::vector<bool> longkey;
  for (const HASH& merged : merges) {
    HASH copy = merged;
    longkey.push_back(copy[SETUPKEY::IniKey.Name].Length() > 255);
  }
  if (std::find(longkey.begin(), longkey.end(), true) != longkey.end())
    report.Add(WhereIs(lines, SETUPKEY::IniKey.Name, STRING(""), suffixes) ||
               "\"IniKey\": longer than 255 characters, the longest name of a registry key, so "
               "the uninstall entry cannot be written; shorten it" ||
               LanguagesNote(longkey, suffixes));

  // The uninstall entry starts the removal with the installed copy of setup.exe.
  bool entry = false;
  for (const HASH& merged : merges) {
    HASH copy = merged;
    STRING key = copy[SETUPKEY::IniKey.Name];
    entry |= !key.NonNull().Strip('B', " \t").IsEmpty();
  }
  if (!entry) return;
  bool copied = false;
  for (const HASH& merged : merges) {
    HASH copy = merged;
    const STRING list = copy[SETUPKEY::CopyToDest.Name];
    STRING item;
    for (TOKENWALK walk(list, "|"); walk.Next(item);)
      copied |= item.Strip('B', " \t") == "setup.exe";
  }
  if (!copied)
    report.Add(WhereIs(lines, SETUPKEY::CopyToDest.Name, STRING(""), suffixes) ||
               "\"CopyToDest\" does not name setup.exe: the uninstall entry would start the "
               "removal with a setup.exe that is not installed; add setup.exe and the language "
               "libraries (setupenglish.dll, setupgerman.dll, setupfrench.dll, "
               "setuphungarian.dll)");
}

}  // namespace

STRINGARRAY CFGCHECK::Check(const STRING& source, const STRINGARRAY& suffixes, CFGFILE kind) {
  STRINGARRAY report;
  // A file with the UTF-8 mark is read as UTF-8, as the installer reads it; a character that
  // code page 1252 lacks makes the installer refuse the file.
  STRINGARRAY unconvertible;
  const STRING text = HASH::Cp1252Text(source, &unconvertible);
  for (int i = 0; i < unconvertible.NumItems(); i++)
    report.Add(*unconvertible.Get(i) ||
               ": UTF-8 text with a character that Windows-1252 lacks; the installer refuses the "
               "file: replace the character");
  const HASH table = Parse(text, nullptr);
  const STRINGARRAY keys = table.Keys();

  // Line by line: the parser's reports, then the key.
  STRINGARRAY lines(text, "\n");
  STRINGARRAY seen;  // keys of earlier lines
  std::vector<int> seenline;
  std::vector<SETLINE> setlines;
  for (int n = 0; n < lines.NumItems(); n++) {
    const STRING& line = *lines.Get(n);
    std::vector<std::string> reports;
    HASH one = Parse(line, &reports);
    STRINGARRAY found = one.Keys();
    const bool noequals = one.Rejected().NumItems() > 0,
               escapes = one.BadEscapes().NumItems() > 0 || !reports.empty();
    STRING where;
    where.Format("line %d: ", n + 1);
    if (noequals) report.Add(where || "no \"=\", so the line sets nothing: " || line);
    if (found.NumItems() > 0) where.Append(Quoted(*found.Get(0))).Append(": ");
    if (escapes)
      report.Add(where ||
                 "a backslash before another letter is dropped; write a backslash as \"\\\\\" "
                 "or use \"/\"");
    if (found.NumItems() == 0) continue;
    const STRING key = *found.Get(0);
    int earlier = -1;
    for (int i = 0; i < seen.NumItems() && earlier < 0; i++)
      if (*seen.Get(i) == key) earlier = seenline[(size_t)i];
    if (earlier >= 0) {
      STRING problem;
      problem.Format("set already in line %d; the installer reads that one", earlier);
      report.Add(where || problem);
      continue;
    }
    seen.Add(key);
    seenline.push_back(n + 1);
    setlines.push_back(SETLINE{n + 1, key, one[key]});
    if (IsUtf8Text(key) || IsUtf8Text(one[key]))
      report.Add(where ||
                 "UTF-8 text; the installer reads Windows-1252 and would show every accented "
                 "letter as two or three others (\"N\xC3\x83\xC2\xB6tes\" for \"N\xC3\xB6tes\"): save the "
                 "file as Windows-1252");
    STRING problem = KeyProblem(key, keys, suffixes, kind);
    if (problem.Buffer) report.Add(where || problem);
  }

  if (kind != CFGFILE_SETTINGS) return report;
  WholeFileProblems(table, setlines, suffixes, report);

  // Entry by entry, in the value each language reads. A problem that not every language sees
  // names the languages that do.
  for (const LISTKEY& list : kListKeys) {
    std::vector<std::string> order;
    std::vector<STRING> languages;
    std::vector<int> count;
    for (int s = 0; s < suffixes.NumItems(); s++) {
      HASH merged = table;
      LocalizeSettings(merged, *suffixes.Get(s));
      if (!merged.Contains(list.Key.Name)) continue;
      for (const auto& found : ListProblems(list, merged[list.Key.Name])) {
        const std::string problem =
            std::string(WhereIs(setlines, list.Key.Name, found.first, suffixes).CharPtr()) +
            found.second;
        size_t at = 0;
        while (at < order.size() && order[at] != problem) at++;
        if (at == order.size()) {
          order.push_back(problem);
          languages.push_back(STRING(""));
          count.push_back(0);
        }
        languages[at].Append(count[at]++ ? " " : "").Append(*suffixes.Get(s));
      }
    }
    for (size_t i = 0; i < order.size(); i++) {
      STRING line(order[i].c_str());
      if (count[i] < suffixes.NumItems()) line.Append(" [").Append(languages[i]).Append("]");
      report.Add(line);
    }
  }
  return report;
}

namespace {

// A path as the installation compares it: "\\" as "/", letters in lower case.
std::string Normal(const STRING& path) {
  std::string normal(path.CharPtr());
  // The cast is needed because tolower must not get a negative value, which a letter above 0x7F
  // would be where char is signed.
  for (char& c : normal) c = c == '\\' ? '/' : (char)std::tolower((unsigned char)c);
  return normal;
}

// Whether a named file is looked at: relative and not resolved elsewhere.
bool IsProductPath(const STRING& path) {
  // The test for empty must stand before path[0] is read. A ":" rules out drives and web
  // addresses, a "%" paths such as "%PATH%\notepad.exe".
  return !path.IsEmpty() && path.Pos(":") < 0 && path.Pos("%") < 0 && path[0] != '\\' &&
         path[0] != '/';
}

STRING ProgramOf(const STRING& command) { return PROGRAMCOMMAND(command).Program; }

}  // namespace

STRINGARRAY CFGCHECK::CheckTargets(const STRING& text, const STRINGARRAY& suffixes,
                                   const STRINGARRAY& files) {
  std::vector<std::string> present;
  for (int i = 0; i < files.NumItems(); i++) present.push_back(Normal(*files.Get(i)));
  // CopyToDest is taken from every language: a file copied for one alone counts as present for
  // all.
  const STRINGARRAY loose = Entries(text, SETUPKEY::CopyToDest.Name, suffixes);
  for (int i = 0; i < loose.NumItems(); i++) present.push_back(Normal(*loose.Get(i)));
  // Paths that IsProductPath leaves out, the empty one among them, are never missing, so callers
  // can pass a field without testing it first.
  auto missing = [&](const STRING& path) {
    return IsProductPath(path) &&
           std::find(present.begin(), present.end(), Normal(path)) == present.end();
  };
  // The lines that set each key, to name where an entry was written.
  std::vector<SETLINE> lines;
  STRINGARRAY split(text, "\n");
  for (int n = 0; n < split.NumItems(); n++) {
    HASH one = Parse(*split.Get(n), nullptr);
    const STRINGARRAY keys = one.Keys();
    if (keys.NumItems()) lines.push_back(SETLINE{n + 1, *keys.Get(0), one[*keys.Get(0)]});
  }
  STRINGARRAY report;
  auto add = [&](const SETTINGKEY& key, const STRING& entry, const char* what,
                 const STRING& path) {
    STRING line = WhereIs(lines, key.Name, entry, suffixes) || Quoted(STRING(key.Name));
    if (!(entry == path)) line = line || " entry " || Quoted(entry);
    line = line || ": " || STRING(what) || " " || Quoted(path) ||
           " is not in the product (files/ or CopyToDest)";
    // Entries keeps spellings apart that differ only in case, while == ignores case, so such a
    // pair from one line of the file is reported once.
    for (int i = 0; i < report.NumItems(); i++)
      if (*report.Get(i) == line) return;
    report.Add(line);
  };
  const STRINGARRAY shortcuts = Entries(text, SETUPKEY::StartmenuOpts.Name, suffixes);
  for (int i = 0; i < shortcuts.NumItems(); i++) {
    const STRING entry = *shortcuts.Get(i);
    STRING target = Field(entry, 1);
    target.Strip('L', "*#");
    const bool internet = target.iPos("http://") == 0 || target.iPos("https://") == 0;
    if (!internet && missing(target)) add(SETUPKEY::StartmenuOpts, entry, "the target", target);
    // Cutting at the ":" drops the index: "icons\note.ico:1" is looked up as "icons\note.ico".
    const STRING icon = Field(entry, 3).Token(0, ":", TOKEN_NONULL);
    if (missing(icon)) add(SETUPKEY::StartmenuOpts, entry, "the icon", icon);
  }
  const STRINGARRAY types = Entries(text, SETUPKEY::FileTypes.Name, suffixes);
  for (int i = 0; i < types.NumItems(); i++) {
    const STRING entry = *types.Get(i);
    const STRING open = Field(entry, 2);
    // "{null}" names no program. With an empty icon field the third field may itself be the icon,
    // which FileTypeProblems reports, so it is not looked up as a program.
    if (!(open == "{null}") && !Field(entry, 3).IsEmpty() && missing(ProgramOf(open)))
      add(SETUPKEY::FileTypes, entry, "the program", ProgramOf(open));
    // File types write the icon's index behind a ",", unlike shortcuts: "acmenotes.exe,1" asks for
    // "acmenotes.exe".
    const STRING icon = Field(entry, 3).Token(0, ",", TOKEN_NONULL);
    if (missing(icon)) add(SETUPKEY::FileTypes, entry, "the icon", icon);
  }
  // Entries are whole paths here and for UninstallIcon, with no fields or arguments to take off.
  const STRINGARRAY firewall = Entries(text, SETUPKEY::AddToFirewall.Name, suffixes);
  for (int i = 0; i < firewall.NumItems(); i++)
    if (missing(*firewall.Get(i)))
      add(SETUPKEY::AddToFirewall, *firewall.Get(i), "the program", *firewall.Get(i));
  const STRINGARRAY icons = Entries(text, SETUPKEY::UninstallIcon.Name, suffixes);
  for (int i = 0; i < icons.NumItems(); i++)
    if (missing(*icons.Get(i)))
      add(SETUPKEY::UninstallIcon, *icons.Get(i), "the icon", *icons.Get(i));
  // These entries are commands, so only the program is looked up: "notes.exe /erst" asks for
  // "notes.exe".
  const STRINGARRAY run = Entries(text, SETUPKEY::RunAfterInstall.Name, suffixes);
  for (int i = 0; i < run.NumItems(); i++)
    if (missing(ProgramOf(*run.Get(i))))
      add(SETUPKEY::RunAfterInstall, *run.Get(i), "the program", ProgramOf(*run.Get(i)));
  return report;
}

// Goes through the languages in the order of suffixes, so what the first one reads comes before
// what later ones add.
STRINGARRAY CFGCHECK::Entries(const STRING& text, const char* key, const STRINGARRAY& suffixes) {
  const HASH table = Parse(text, nullptr);
  STRINGARRAY entries;
  for (int s = 0; s < suffixes.NumItems(); s++) {
    HASH merged = table;
    LocalizeSettings(merged, *suffixes.Get(s));
    if (!merged.Contains(key)) continue;
    const STRING value = merged[key];
    STRING entry;
    for (TOKENWALK walk(value, "|"); walk.Next(entry);) {
      entry.Strip('B', " \t");
      // A blank entry starts out as known and so is not added.
      bool known = entry.IsEmpty();
      // strcmp tells case apart, so "A.txt" and "a.txt" both stay in the list.
      for (int k = 0; k < entries.NumItems() && !known; k++)
        known = std::strcmp(entries.Get(k)->CharPtr(), entry.CharPtr()) == 0;
      if (!known) entries.Add(entry);
    }
  }
  return entries;
}

int CFGCHECK::Value(const STRING& text, const char* key, const STRING& suffix, STRING& value) {
  HASH merged = Parse(text, nullptr);
  LocalizeSettings(merged, suffix);
  value = STRING("");
  if (!merged.Contains(key)) return 0;
  value = STRING(merged[key]).NonNull();
  return 1;
}

namespace {

template <size_t N>
STRING KeyTable(const SETTINGKEY (&keys)[N]) {
  STRING table("| key | default | type | meaning |\n|---|---|---|---|\n");
  for (const SETTINGKEY& key : keys) {
    STRING meaning(key.Meaning);
    // A bare "|" would end the table cell.
    meaning.Replace("|", "\\|");
    // Three states are told apart: a null Default gives "absent", an empty one "empty", and
    // another is shown in backquotes.
    STRING dflt = !key.Default ? STRING("absent")
                  : *key.Default ? "`" || STRING(key.Default) || "`"
                                 : STRING("empty");
    table.Append("| `").Append(key.Name).Append("` | ").Append(dflt).Append(" | ");
    table.Append(key.Type).Append(" | ").Append(meaning).Append(" |\n");
  }
  return table;
}

}  // namespace

// A test compares this text exactly with docs/setup-cfg.md, so a change to a key or to the layout
// needs the document written again by tools/gendocs.
STRING CFGCHECK::Reference(CFGFILE kind) {
  return kind == CFGFILE_ADVERTISEMENT ? KeyTable(ADVERTKEY::All) : KeyTable(SETUPKEY::All);
}

bool CFGCHECK::Read(const char* path, STRING& text) {
  STRING data;
  // text is not touched before the file has loaded, so on false it keeps its old value. A null
  // path counts as a failure too.
  if (!path || !data.Load(path, "r")) return false;
  // Text mode as the installer's runtime applies it when it reads "setup.cfg".
  text = "";
  // Copying stops at the first 0x1A. A "\r" is dropped only when "\n" follows directly, so
  // "A\r\nB" becomes "A\nB" and a lone "\r" stays.
  for (int i = 0; i < data.Length() && data[i] != 0x1A; i++)
    if (!(data[i] == '\r' && i + 1 < data.Length() && data[i + 1] == '\n'))
      text.Append(data.CharPtr(i), 1);
  return true;
}
