#pragma once
#include <string>

#include "base/dictionary_lists.h"

namespace quill {

// The logged-in operator's identity and the dictionary lists, made at login,
// owned by the main window and read by the working forms.
struct Session {
  std::string UserID;             // user id = taxpayer management code = user folder name
  std::string TaxRegCode;         // taxpayer code
  std::string Version;            // installed client version from config.xml
  std::string LatestVersionInfo;  // newest client version reported during this run
  Dictionaries dictionaries;      // loaded each time the main window is shown
  // The communication password: asked for at most once per run once accepted.
  std::string ServerPassword;
  bool ServerPasswordVerified = false;
};

}  // namespace quill
