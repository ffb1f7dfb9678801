#pragma once
// The rules of the password change dialog: the local login password and the
// communication password, two independent parts run one after the other.
#include <string>

#include "server/commands.h"

namespace quill {

struct PasswordChangeInput {
  std::string current, newPassword, confirmation;            // Edit1, Edit2, Edit3
  std::string netCurrent, netNewPassword, netConfirmation;   // netPwdOrigin, netPwdNew, netPwdConfirm
};

struct PasswordChangeOutcome {
  bool clearLocalFields = false;  // empty Edit1..Edit3 and focus Edit1
  bool close = true;              // false when a failure was reported: the dialog stays open
};

// "确认": the local part when a current local password is given, then the
// communication part when a current communication password is given. Every
// outcome is told to the operator.
PasswordChangeOutcome confirmPasswordChange(Exchange& ex, const PasswordChangeInput& in,
                                            const CommandSender& send = sendCommand);

}  // namespace quill
