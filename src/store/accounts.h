#pragma once
// Local accounts in xml/INFO_LOGIN.xml and the user folders that belong to them.
//
// The Password element of an account holds an Argon2id hash (libsodium's
// crypto_pwhash_str, "$argon2id$..."). A record an earlier release wrote holds
// the password in clear; it still logs in, and that login replaces it by its
// hash.
#include <string>

namespace quill {

inline constexpr const char* kLoginFile = "xml/INFO_LOGIN.xml";

// CheckLogin's answers besides a taxpayer code.
inline constexpr const char* kNoSuchUser = "2";
inline constexpr const char* kWrongPassword = "1";

// The outcome of a login check by kind: a taxpayer code may itself be "1" or
// "2", so the client decides on the kind, never on the text.
struct LoginCheck {
  enum class Kind { NoSuchUser, WrongPassword, Accepted };
  Kind kind;
  std::string taxRegCode;  // the account's taxpayer code when accepted
};

// Checks a login against the last account with that user id (comparisons of
// the user id are exact: nothing is trimmed). An accepted login whose record
// holds the password in clear rewrites that Password as its hash (atomically;
// nothing else of the file changes). Throws quill::Error when the file cannot
// be read or written, or a stored hash cannot be checked.
LoginCheck verifyLogin(const std::string& userId, const std::string& password);

// The same check as text: "2" when no account has that user id; "1" when the
// password does not match; otherwise the account's taxpayer code.
std::string CheckLogin(const std::string& userId, const std::string& password);

// Creates an account: its user folder xml/<user id>/ with an initial document
// index (an index already there is kept), then its User record in
// INFO_LOGIN.xml with the password hashed. Throws quill::Error when the user
// id cannot name a user folder or a file cannot be read or written; nothing is
// written for a refused user id.
bool AddUserAccount(const std::string& userId, const std::string& password,
                    const std::string& taxRegCode);

// The form a password is stored in: a salted Argon2id hash.
std::string hashPassword(const std::string& password);
// Whether a stored Password is a hash (otherwise it is a password in clear).
bool isPasswordHash(const std::string& stored);
// Whether a typed password matches a stored one: a hash is verified, a
// password in clear compared exactly. Throws quill::Error for a hash that
// cannot be checked (malformed, or of a cost far beyond what this client writes).
bool passwordMatches(const std::string& stored, const std::string& typed);

}  // namespace quill
