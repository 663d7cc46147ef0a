// settingkeys: the names of every key of "setup.cfg" that the installer reads, with what a
// missing key counts as, and the keys of the advertisement file. Header-only and free of any
// system header, so that the installer and the native settings checker (tools/cfgcheck) share
// one list.
//
// Each list is written once, as an X-macro: X(identifier, default, type, meaning). From it come
// the named constants (SETUPKEY::AppName, ...), the array of all keys (SETUPKEY::All) and the
// key table of the vendor's reference, docs/setup-cfg.md (cfgcheck --reference).
#ifndef NUVEX_SETUP_SETTINGKEYS_H
#define NUVEX_SETUP_SETTINGKEYS_H

// The installer's vendor as the uninstall entry names it unless the product sets Publisher and
// URLInfoAbout; build settings (-DNUVEX_VENDOR_NAME=\"...\", -DNUVEX_VENDOR_URL=\"...\").
#ifndef NUVEX_VENDOR_NAME
#define NUVEX_VENDOR_NAME "NuVex"
#endif
#ifndef NUVEX_VENDOR_URL
#define NUVEX_VENDOR_URL "https://www.nuvex.example/"
#endif

// One key of a settings file, what a missing key counts as, the kind of value and what it
// does. Default null: the key's presence matters ("absent") and reading it never adds it. The
// type and meaning are what the vendor's reference (docs/setup-cfg.md) shows.
struct SETTINGKEY {
  const char* Name;
  const char* Default;
  const char* Type;
  const char* Meaning;
};

// Every key of "setup.cfg" that the installer reads: X(identifier, default, type, meaning).
// Numbers are read with atoi rules (missing or not numeric is 0); lists separate entries by
// "|" and fields inside an entry by ";".
#define NUVEX_SETUP_KEYS(X)                                                                     \
  X(ActiveSyncInstall, "0", "number",                                                          \
    "nonzero: the product goes to a mobile device through the ActiveSync application "         \
    "manager; the destination page is skipped and the destination is the manager's folder "   \
    "plus `AppName`")                                                                          \
  X(AddToFirewall, nullptr, "list of files",                                                   \
    "programs, relative to the destination, added to the firewall's exception list under "    \
    "the name of the shortcut that starts them (or `AppName`); removed again at removal")      \
  X(Advertise, "", "file",                                                                     \
    "name of the advertisement file (keys below); empty: no advertisement page")               \
  X(AppName, "", "text",                                                                       \
    "required. Product name: wizard title, closing message, uninstall shortcut, removal "      \
    "texts; `XAV` picks the built-in hooks of the main product line")                         \
  X(AppVersion, "", "text",                                                                    \
    "required. Product version, compared as text with the installed one on the welcome page "  \
    "(new installation, reinstallation, update)")                                              \
  X(AskOverwrite, "", "list",                                                                  \
    "entries `member;question`: an existing file of that archive member is replaced only "     \
    "after the user agrees (`$FILE` in the question is the member); a silent run keeps it")    \
  X(CheckDll, nullptr, "list",                                                                 \
    "required libraries; only `dao360` has an effect: DAO 3.6 must be present on Windows XP "  \
    "and older")                                                                               \
  X(CopyToDest, nullptr, "list of files",                                                      \
    "loose files beside setup.exe copied into the destination; must name `setup.exe` and "     \
    "the language libraries for the removal to work (see below)")                              \
  X(DeleteAfterExtract, nullptr, "list of files",                                              \
    "files in the destination deleted after the wizard, also when it was cancelled")          \
  X(DesktopIcon, "1", "number",                                                                \
    "desktop icon for the `StartmenuOpts` entry marked with `*`: 0 not offered, 1 offered "    \
    "and not ticked, 2 or more offered and ticked")                                            \
  X(FileTypes, nullptr, "list",                                                                \
    "file types registered for the product, entries "                                          \
    "`.ext;Class=Description;open command;icon;options` (see below)")                          \
  X(FinishMsg, "", "text", "text of the finish page")                                          \
  X(HelpLink, "", "text",                                                                      \
    "support address shown in the system's list of installed programs; empty: none")           \
  X(IdIcon, "", "number",                                                                      \
    "id of an icon in setup.exe shown in the wizard's header on the welcome page")             \
  X(IniKey, "", "text",                                                                        \
    "required. Name of the product's uninstall entry; without it the product does not "        \
    "appear in the list of installed programs and cannot be removed")                          \
  X(InstallPath, "", "text",                                                                   \
    "default destination: `*` and a full path (`*D:\\\\Acme`), or a folder below Program "     \
    "Files (`Acme\\\\Notes`); no blank may end it")                                            \
  X(InstallScope, "machine", "text",                                                           \
    "who the product is installed for: `machine` (all users, with administrator rights), "      \
    "`user` (the current user only, without administrator rights, below the user's own "      \
    "programs folder), or `ask` (the welcome page lets the user choose); see below")           \
  X(NeedsAdministrator, "0", "number",                                                         \
    "nonzero: the product cannot work without what needs administrator rights (services, "     \
    "firewall exceptions, ...): a per-user installation is refused with a message")            \
  X(NoCopyComplete, "0", "number",                                                             \
    "nonzero: the copy page moves on by itself when copying is done")                          \
  X(NoFinalPopup, "0", "number", "nonzero: no closing message after the installation")         \
  X(ProtectedFiles, "", "list",                                                                \
    "archive members (patterns with `*` and `?`) whose existing files are never replaced "     \
    "and never deleted at removal")                                                            \
  X(Publisher, NUVEX_VENDOR_NAME, "text",                                                      \
    "publisher shown in the system's list of installed programs")                              \
  X(RunAfterInstall, nullptr, "text",                                                          \
    "program and arguments, relative to the destination: the finish page shows a ticked "      \
    "\"Start `AppName`\" box and starts it when ticked; absent: no box")                       \
  X(StartmenuName, "", "text",                                                                 \
    "name of the program-group folder; display name of the uninstall entry")                   \
  X(StartmenuOpts, "", "list",                                                                 \
    "shortcut entries `name;target;arguments;icon` of the program group and the desktop "      \
    "(see below)")                                                                             \
  X(StartmenuUninstall, "0", "number",                                                         \
    "nonzero: an uninstall shortcut is added to the program group")                            \
  X(UninstallEmail, nullptr, "text",                                                           \
    "`receiver;relay host` of the feedback mail offered at removal; without a usable pair "    \
    "the removal shows no feedback page (there is no built-in receiver)")                      \
  X(UninstallIcon, "", "file",                                                                 \
    "icon file, relative to the destination, shown in the system's list of installed "         \
    "programs")                                                                                \
  X(URLInfoAbout, NUVEX_VENDOR_URL, "text",                                                    \
    "web address shown in the system's list of installed programs")                            \
  X(WelcomeMsg, "", "text",                                                                    \
    "welcome text; its first line is the wizard's description on the welcome page")           \
  X(WelcomeWarning, "", "text",                                                                \
    "message shown when the welcome page opens; a first line `ShowOnly=<2027-01-31` "          \
    "(or `>`) limits it to before (after) that date")

// The keys of the advertisement file named by Advertise.
#define NUVEX_ADVERT_KEYS(X)                                                                  \
  X(Url, "", "text", "address opened by the page's button and shown on it")                  \
  X(Teaser1, "", "text", "first headline; empty: the template's text")                       \
  X(Teaser2, "", "text", "second headline; empty: the template's text")                      \
  X(Product, "", "text", "product name for `$PROG` in the description and second headline")  \
  X(Description, "", "text", "body text")

// The type and meaning serve the vendor's reference, which only the settings checker prints:
// the Windows build (NUVEX_SETTINGKEY_NO_REFERENCE) leaves their texts out of its programs.
#ifdef NUVEX_SETTINGKEY_NO_REFERENCE
#define NUVEX_SETTINGKEY_CONSTANT(name, dflt, type, meaning) \
  inline constexpr SETTINGKEY name = {#name, dflt, nullptr, nullptr};
#else
#define NUVEX_SETTINGKEY_CONSTANT(name, dflt, type, meaning) \
  inline constexpr SETTINGKEY name = {#name, dflt, type, meaning};
#endif
#define NUVEX_SETTINGKEY_ENTRY(name, dflt, type, meaning) name,

namespace SETUPKEY {
NUVEX_SETUP_KEYS(NUVEX_SETTINGKEY_CONSTANT)
// All keys of "setup.cfg", in the order above.
inline constexpr SETTINGKEY All[] = {NUVEX_SETUP_KEYS(NUVEX_SETTINGKEY_ENTRY)};
}  // namespace SETUPKEY

namespace ADVERTKEY {
NUVEX_ADVERT_KEYS(NUVEX_SETTINGKEY_CONSTANT)
inline constexpr SETTINGKEY All[] = {NUVEX_ADVERT_KEYS(NUVEX_SETTINGKEY_ENTRY)};
}  // namespace ADVERTKEY

#undef NUVEX_SETTINGKEY_CONSTANT
#undef NUVEX_SETTINGKEY_ENTRY

#endif
