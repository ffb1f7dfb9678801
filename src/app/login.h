#pragma once
// The rules of the login window and the new-account dialog, apart from their widgets.
#include <string>

#include "base/operator.h"
#include "base/session.h"

namespace quill {

inline constexpr int kMaxLoginAttempts = 3;

class LoginController {
 public:
  enum class Outcome {
    Terminate,           // the fourth press: the application ends
    CreateAccount,       // unknown user, the operator wants the account created
    CreateDeclined,      // unknown user, the operator declined: back to the user id
    WrongPassword,       // back to the password
    UserIdRefused,       // the account's user id cannot name a user folder: back to the user id
    LoggedIn,            // taxRegCode holds the account's taxpayer code
  };
  struct Result {
    Outcome outcome;
    std::string taxRegCode;
  };

  explicit LoginController(Operator& op) : op_(op) {}

  // One press of the log-in button. Every press counts, whatever its outcome;
  // the fourth ends the program without checking the credentials. A failure to
  // read the account file propagates after the press was counted.
  Result pressLogin(const std::string& userId, const std::string& password);
  int attempts() const { return attempts_; }

 private:
  Operator& op_;
  int attempts_ = 0;
};

// "确认" of the new-account dialog: checks the entries in order and creates the
// account. Returns true when the account was created; every outcome has been
// told to the operator.
bool confirmNewAccount(Operator& op, const std::string& userId, const std::string& password,
                       const std::string& confirmation, const std::string& taxRegCode);

// The identity the main window gets after a login or a new account: the client
// version comes from config.xml. Opens the user folder: temporary files left by
// a killed save are removed and the index is repaired from the material files.
Session openSession(const std::string& userId, const std::string& taxRegCode);

}  // namespace quill
