/*
 * Carries out a password change in two independent parts, local first and then server, each
 * attempted only when its current-password field is non-empty. Results are reported through the
 * operator. If either change call throws, guarded catches it and the function returns at once with
 * close set to false.
 */
#include "app/password_change.h"

#include "base/utf8.h"

namespace quill {

PasswordChangeOutcome confirmPasswordChange(Exchange& ex, const PasswordChangeInput& in,
                                            const CommandSender& send) {
  PasswordChangeOutcome out;
  Operator& op = ex.op;
  if (!in.current.empty()) {
    if (in.newPassword.empty()) {
      op.warn("客户端新密码不能为空！", kCaptionError);
    } else if (in.newPassword == " ") {
      op.warn("客户端新密码不能为空格！", kCaptionError);
    } else if (in.newPassword != in.confirmation) {
      op.warn("客户端新密码确认错误！", kCaptionError);
      out.clearLocalFields = true;
    } else {
      int result = 0;
      // A throw here also skips the server part entirely.
      if (!guarded(op, [&] { result = ChangeLocalPassword(ex.session.UserID, in.current, in.newPassword); })) {
        out.close = false;
        return out;
      }
      // Zero means success; any other result is reported as a wrong original password.
      if (result == 0) {
        op.warn("客户端密码修改成功！", kCaptionConfirm);
      } else {
        op.warn("客户端原始密码错误！", kCaptionError);
        out.clearLocalFields = true;
      }
    }
  }
  if (!in.netCurrent.empty()) {
    if (in.netNewPassword != in.netConfirmation) {
      op.messageBox("两次输入的通信新密码不一致", "", kButtonsOk);
    } else if (codePageLength(in.netNewPassword) < 6) {
      op.messageBox("通信密码长度至少为6位", "", kButtonsOk);
    } else {
      bool changed = false;
      if (!guarded(op, [&] { changed = ChangeServerPassword(ex, in.netCurrent, in.netNewPassword, send); })) {
        out.close = false;
        return out;
      }
      op.messageBox(changed ? "修改通信密码成功" : "修改通信密码失败", "", kButtonsOk);
    }
  }
  return out;
}

}  // namespace quill
