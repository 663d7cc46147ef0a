// shortcuts: parsing of shortcut entries and saving shell links and internet shortcuts through
// the shell's COM objects.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/shortcuts.h"

#include <windows.h>
#include <shlobj.h>
#include <intshcut.h>

#include "approot/logit.h"
#include "framework/osys/comptr.h"
#include "framework/strings/tokenwalk.h"

namespace {

// HRESULT is a signed long, while the log's %08lx takes an unsigned long.
unsigned long Hex(HRESULT hr) { return static_cast<unsigned long>(hr); }

// Saves the object as file (a path in the system code page, at most SHORTCUT_MAXPATH
// characters) and confirms the save.
HRESULT SaveObject(IPersistFile* persist, const STRING& file) {
  WCHAR path[MAX_PATH];
  // The length is tested first, so 259 characters plus the zero just fill the 260 elements of
  // path. The -1 makes the conversion include that zero, and a conversion result of 0 is reported
  // as the same error.
  if (file.StrLen > SETUP::SHORTCUT_MAXPATH ||
      !MultiByteToWideChar(CP_ACP, 0, file.CharPtr(), -1, path, MAX_PATH))
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  const HRESULT hr = persist->Save(path, TRUE);
  if (SUCCEEDED(hr)) persist->SaveCompleted(path);
  return hr;
}

}  // namespace

// The fields are taken by position with no quoting, so a ";" inside the arguments would push their
// rest into Icon. "Editor;edit.exe" leaves Arguments and Icon empty.
SHORTCUTENTRY::SHORTCUTENTRY(const STRING& item)
    : Name(item.Token(0, ";", TOKEN_NONULL)),
      Target(item.Token(1, ";", TOKEN_NONULL)),
      Arguments(item.Token(2, ";", TOKEN_NONULL)),
      Icon(item.Token(3, ";", TOKEN_NONULL)) {}

// The scheme has to stand at position 0. A target still carrying its "*" or "#" marker has it at
// position 1 and gives false, so the marker must be cut off before asking.
bool SHORTCUTENTRY::IsInternetShortcut() const {
  return Target.iPos("http://") == 0 || Target.iPos("https://") == 0;
}

bool SHORTCUTENTRY::HasSafeName() const { return StaysInside(Name); }

bool SHORTCUTENTRY::StaysInside(const STRING& name) {
  // A colon is refused anywhere in the name, not just after a drive letter.
  if (name.IsEmpty() || name[0] == '\\' || name[0] == '/' || name.Pos(":") >= 0) return false;
  STRING parts(name);
  // With one kind of separator left, "a/../b" is split into the same components as "a\..\b".
  parts.Replace("/", "\\");
  STRING part;
  for (TOKENWALK walk(parts, "\\"); walk.Next(part);) {
    STRING bare(part);
    // Only the ends are stripped: "v1.0" stays as it is, while ".. " becomes empty and is refused.
    bare.Strip('B', " .");
    if (bare.IsEmpty()) return false;  // empty, ".", "..", or dots and blanks only
  }
  return true;
}

STRING SHORTCUTENTRY::Description() const {
  const int cut = Name.StrLen - 1;
  // Searches from the end: in "Tools\Editor" the backslash is at 5, so the text from 6, "Editor",
  // is returned. An empty name starts at -1 and skips the loop.
  for (int i = cut; i >= 0; --i)
    if (Name[i] == '\\') return Name.Mid(i + 1);
  return Name;
}

int SETUP::SaveShellLink(const SHELLLINKDATA& link, const STRING& file) {
  COMREF<IShellLinkA> shell;
  HRESULT hres = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  shell.OutVoid());
  if (!ASSERTCHECK(SUCCEEDED(hres)) || !shell) {
    Logit("SETUP::SaveShellLink %s: no shell link object, 0x%08lx\n", file.CharPtr(), Hex(hres));
    return SETUP::SHORTCUT_NOOBJECT;
  }
  shell->SetDescription(link.Description.CharPtr());
  shell->SetPath(link.Path.CharPtr());
  shell->SetArguments(link.Arguments.CharPtr());
  shell->SetWorkingDirectory(link.WorkingDir.CharPtr());
  if (!link.IconFile.IsEmpty()) shell->SetIconLocation(link.IconFile.CharPtr(), link.IconIndex);
  COMREF<IPersistFile> persist;
  // This is a second interface of the same object, so the save writes what was set through shell
  // above.
  hres = shell->QueryInterface(IID_IPersistFile, persist.OutVoid());
  if (!ASSERTCHECKINFO(SUCCEEDED(hres), "Programgroup entry or desktop icon") || !persist)
    return SETUP::SHORTCUT_NOTSAVED;
  hres = SaveObject(persist.Get(), file);
  Logit("SETUP::SaveShellLink %s -> %s %s, 0x%08lx\n", file.CharPtr(), link.Path.CharPtr(),
        link.Arguments.CharPtr(), Hex(hres));
  return SUCCEEDED(hres) ? SETUP::SHORTCUT_SAVED : SETUP::SHORTCUT_NOTSAVED;
}

int SETUP::SaveInternetShortcut(const STRING& address, const STRING& file) {
  COMREF<IUniformResourceLocatorA> url;
  HRESULT hres = CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IUniformResourceLocatorA, url.OutVoid());
  if (FAILED(hres) || !url) {
    Logit("SETUP::SaveInternetShortcut %s: no internet shortcut object, 0x%08lx\n",
          file.CharPtr(), Hex(hres));
    return SETUP::SHORTCUT_NOOBJECT;
  }
  hres = url->SetURL(address.CharPtr(), IURL_SETURL_FL_GUESS_PROTOCOL);
  COMREF<IPersistFile> persist;
  // hres carries the first failure through: if SetURL fails, neither the query nor the save is
  // tried, and the result is SHORTCUT_NOTSAVED.
  if (SUCCEEDED(hres)) hres = url->QueryInterface(IID_IPersistFile, persist.OutVoid());
  if (SUCCEEDED(hres) && persist) hres = SaveObject(persist.Get(), file);
  Logit("SETUP::SaveInternetShortcut %s -> %s, 0x%08lx\n", file.CharPtr(), address.CharPtr(),
        Hex(hres));
  return SUCCEEDED(hres) ? SETUP::SHORTCUT_SAVED : SETUP::SHORTCUT_NOTSAVED;
}
