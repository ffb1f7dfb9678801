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
// or a second start keeps the accounts, settings and materials.
#include <string>

namespace quill {

struct FolderInputs {
  std::string option;       // --folder as given, empty when absent
  std::string exeDir;       // folder of the executable
  std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
  std::string home;         // $HOME, empty when unset
};

// The program folder to use, as an absolute path; throws quill::Error when
// none can be named (no option, no config.xml beside the executable, no home).
std::string chooseProgramFolder(const FolderInputs& in);

// Creates the folder with xml/ and xml/ZD_Pub/ and copies config.xml and
// xml/INFO_LOGIN.xml from templateDir where they are missing; never replaces a
// file. Throws quill::Error naming the folder or file when it cannot.
void prepareProgramFolder(const std::string& folder, const std::string& templateDir);

// The installed read-only data of an executable in <prefix>/bin:
// <prefix>/share/quillmere.
std::string installedDataDir(const std::string& exeDir);

}  // namespace quill
