#pragma once
#include <string>

namespace quill {

// The logged-in operator's identity, made at login and handed to what needs it.
// Later parts of the client add the dictionary lists and the communication
// password state here.
struct Session {
  std::string UserID;       // user id = taxpayer management code = user folder name
  std::string TaxRegCode;   // taxpayer code
  std::string Version;      // installed client version from config.xml
  std::string LatestVersionInfo;  // newest client version reported during this run
};

}  // namespace quill
