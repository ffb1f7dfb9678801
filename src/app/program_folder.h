#pragma once
// Where the client keeps its data. The program folder holds config.xml,
// xml/INFO_LOGIN.xml, xml/<user id>/ and xml/ZD_Pub/; the client makes it the
// working directory at start.
//
// Which folder, in this order:
//   1. the folder named on the command line (--folder DIR);
//   2. the folder of the executable when it holds config.xml (the build tree,
//      or a copy unpacked by hand);
//   3. "quillmere" in the user's data directory: $XDG_DATA_HOME when it is an
//      absolute path, otherwise $HOME/.local/share.
// A folder that lacks config.xml or xml/INFO_LOGIN.xml gets them from the
// installed template; a file already there is never replaced, so an upgrade
// or a second start keeps the accounts, settings and materials. Only the
// version config.xml names follows the program.
#include <string>

namespace quill {

struct FolderInputs {
  std::string option;       // --folder as given, empty when absent
  std::string exeDir;       // folder of the executable
  std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
  std::string home;         // $HOME, empty when unset
};

struct FolderChoice {
  std::string path;     // absolute
  bool userDataFolder;  // the user's own data folder (3. above), kept for its owner alone
};

// The program folder to use; throws quill::Error when none can be named (no
// option, no config.xml beside the executable, no home).
FolderChoice chooseProgramFolder(const FolderInputs& in);

struct FolderSetup {
  // Make the folder (and its missing parents) with mode 700 and take group and
  // others' access from one an earlier release made, as the base-directory
  // rules ask of a user's data. A folder named on the command line, or a
  // symbolic link, keeps the permissions it has: it may be shared on purpose.
  bool ownerOnly = false;
  // The running program's version: config.xml's versionInfo is brought up to
  // it (see UpdateVersionInfo). Empty: config.xml is not looked at.
  std::string version;
};

// Creates the folder with xml/ and xml/ZD_Pub/ and copies config.xml and
// xml/INFO_LOGIN.xml from templateDir where they are missing; never replaces a
// file (config.xml's versionInfo aside). Throws quill::Error naming the folder
// or file when it cannot.
void prepareProgramFolder(const std::string& folder, const std::string& templateDir,
                          const FolderSetup& setup = {});

// The installed read-only data of an executable in <prefix>/bin:
// <prefix>/share/quillmere.
std::string installedDataDir(const std::string& exeDir);

}  // namespace quill
