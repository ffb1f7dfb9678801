#pragma once
// Local accounts in xml/INFO_LOGIN.xml and the user folders that belong to them.
#include <string>

namespace quill {

inline constexpr const char* kLoginFile = "xml/INFO_LOGIN.xml";

// CheckLogin's answers besides a taxpayer code.
inline constexpr const char* kNoSuchUser = "2";
inline constexpr const char* kWrongPassword = "1";

// "2" when no account has that user id; "1" when the last account with that
// user id has another password; otherwise that account's taxpayer code.
// Comparisons are exact: nothing is trimmed.
std::string CheckLogin(const std::string& userId, const std::string& password);

// Creates an account: its user folder xml/<user id>/ with an initial document
// index (an index already there is kept), then its User record in
// INFO_LOGIN.xml. Throws quill::Error when the user id cannot name a folder or
// a file cannot be read or written; nothing is written for a refused user id.
bool AddUserAccount(const std::string& userId, const std::string& password,
                    const std::string& taxRegCode);

}  // namespace quill
