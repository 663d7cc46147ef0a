// exitcodes: the exit codes with which setup.exe ends an installation, so that a script or
// another installer that starts it can tell how the run went. A failure never ends with
// Installed; a run that cannot tell ends with the code of the first failure it met.
#ifndef NUVEX_SETUP_EXITCODES_H
#define NUVEX_SETUP_EXITCODES_H

namespace SETUPEXIT {
inline constexpr int Installed = 0;            // the product is installed
inline constexpr int CouldNotStart = 1;        // settings or language library unusable
inline constexpr int Cancelled = 2;            // the user cancelled; nothing stays installed
inline constexpr int PrerequisiteMissing = 3;  // a library or program the product needs is missing
inline constexpr int CopyFailed = 4;           // the copy step failed and was rolled back, or an
                                               // unattended run's folder cannot take the files
inline constexpr int AlreadyRunning = 5;       // another installation of this product is running
inline constexpr int PartlyRemoved = 6;        // removed, but for files or keys that could not go
                                               // now nor be left to the next restart
inline constexpr int RestartNeeded = 3010;     // installed; a file waits for the next restart
}  // namespace SETUPEXIT

#endif
