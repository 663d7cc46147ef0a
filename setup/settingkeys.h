// settingkeys: the names of every key of "setup.cfg" that the installer reads, with what a
// missing key counts as, and the keys of the advertisement file. Header-only and free of any
// system header, so that the installer and the native settings checker (tools/cfgcheck) share
// one list.
//
// Each list is written once, as an X-macro: X(identifier, default). From it come the named
// constants (SETUPKEY::AppName, ...) and the array of all keys (SETUPKEY::All).
#ifndef NUVEX_SETUP_SETTINGKEYS_H
#define NUVEX_SETUP_SETTINGKEYS_H

// One key of a settings file and what a missing key counts as. Default null: the key's
// presence matters ("absent" in the index) and reading it never adds it.
struct SETTINGKEY {
  const char* Name;
  const char* Default;
};

// Every key of "setup.cfg" that the installer reads. Numbers are read with atoi rules.
#define NUVEX_SETUP_KEYS(X)                                                                   \
  /* nonzero: the product goes to a mobile device through the ActiveSync application manager */ \
  X(ActiveSyncInstall, "0")                                                                  \
  /* "|"-separated programs (relative to the destination) added to the firewall's exceptions */ \
  X(AddToFirewall, nullptr)                                                                  \
  /* name of the advertisement file; empty: no advertisement page */                         \
  X(Advertise, "")                                                                           \
  /* product name; also the product key of the built-in hook choice */                       \
  X(AppName, "")                                                                             \
  /* product version (the built-in hook choice reads a missing one as "4.00" on its own) */  \
  X(AppVersion, "")                                                                          \
  /* archive members whose existing files are replaced only after the user agrees */         \
  X(AskOverwrite, "")                                                                        \
  /* "|"-separated required libraries; "dao360" asks for DAO 3.6 */                          \
  X(CheckDll, nullptr)                                                                       \
  /* loose files copied from the program directory into the destination */                   \
  X(CopyToDest, nullptr)                                                                     \
  /* files in the destination deleted after the wizard */                                    \
  X(DeleteAfterExtract, nullptr)                                                             \
  /* desktop icon: 0 not offered, 1 offered and not ticked, 2 or more offered and ticked */  \
  X(DesktopIcon, "1")                                                                        \
  /* file-type definitions registered for the product */                                     \
  X(FileTypes, nullptr)                                                                      \
  /* text of the finish page */                                                              \
  X(FinishMsg, "")                                                                           \
  /* id of an icon in the program file for the frame's header on the welcome page */         \
  X(IdIcon, "")                                                                              \
  /* name of the product's uninstall entry */                                                \
  X(IniKey, "")                                                                              \
  /* default destination: "*" and a full path, or a folder under Program Files */            \
  X(InstallPath, "")                                                                         \
  /* nonzero: the copy page moves on by itself when copying is done */                       \
  X(NoCopyComplete, "0")                                                                     \
  /* nonzero: no closing message after the installation */                                   \
  X(NoFinalPopup, "0")                                                                       \
  /* archive members whose existing files are never replaced, and never deleted at removal */ \
  X(ProtectedFiles, "")                                                                      \
  /* name of the program-group folder; display name of the uninstall entry */                \
  X(StartmenuName, "")                                                                       \
  /* the shortcut entries of the program group and the desktop */                            \
  X(StartmenuOpts, "")                                                                       \
  /* nonzero: an uninstall shortcut is added to the program group */                         \
  X(StartmenuUninstall, "0")                                                                 \
  /* receiver address and mail relay of the removal feedback, separated by ";" */            \
  X(UninstallEmail, nullptr)                                                                 \
  /* icon file (relative to the destination) shown in the system's program list */           \
  X(UninstallIcon, "")                                                                       \
  /* welcome text; its first line is the frame's description on the welcome page */          \
  X(WelcomeMsg, "")                                                                          \
  /* message shown when the welcome page opens, optionally led by a "ShowOnly=" date rule */ \
  X(WelcomeWarning, "")

// The keys of the advertisement file named by Advertise.
#define NUVEX_ADVERT_KEYS(X)                  \
  X(Url, "")         /* opened by the page's button */ \
  X(Teaser1, "")     /* first headline */              \
  X(Teaser2, "")     /* second headline */             \
  X(Product, "")     /* product name for "$PROG" */    \
  X(Description, "") /* body text */

#define NUVEX_SETTINGKEY_CONSTANT(name, dflt) inline constexpr SETTINGKEY name = {#name, dflt};
#define NUVEX_SETTINGKEY_ENTRY(name, dflt) name,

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
