#pragma once
#include <string>

namespace quill {

// Names that come from the operator, a file or the server become file and
// folder names only after these checks: no separators, no "..", no character
// that a file system refuses, no reserved device name, nothing that could leave
// the folder it is meant for.
bool isSafePathComponent(const std::string& name);

// Throws quill::Error with an operator message when a user id cannot serve as
// the name of its user folder.
void checkUserId(const std::string& userId);

// The user folder of an account, relative to the program folder: "xml/<id>/".
// Checks the id first.
std::string userFolder(const std::string& userId);

}  // namespace quill
