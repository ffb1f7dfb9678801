#include "app/login.h"

#include "store/accounts.h"
#include "store/config.h"
#include "base/error.h"
#include "base/names.h"
#include "store/materials.h"

namespace quill {

LoginController::Result LoginController::pressLogin(const std::string& userId,
                                                    const std::string& password) {
  if (++attempts_ > kMaxLoginAttempts) {
    op_.warn("用户名或密码错误超过三次，现在退出系统", kCaptionError);
    return {Outcome::Terminate, {}};
  }
  // The kind decides, not the text: a taxpayer code may read "1" or "2".
  const LoginCheck check = verifyLogin(userId, password);
  switch (check.kind) {
    case LoginCheck::Kind::NoSuchUser: {
      bool create = op_.ask("没有这个用户，是否添加此用户？", kCaptionError);
      return {create ? Outcome::CreateAccount : Outcome::CreateDeclined, {}};
    }
    case LoginCheck::Kind::WrongPassword:
      op_.warn("输入密码错误，请再输入一次", kCaptionError);
      return {Outcome::WrongPassword, {}};
    case LoginCheck::Kind::Accepted:
      break;
  }
  // An account file written by hand or by an earlier release may hold a user
  // id that cannot name a user folder (such as the shared dictionary folder).
  try {
    checkUserId(userId);
  } catch (const Error& e) {
    op_.warn(e.what(), kCaptionError);
    return {Outcome::UserIdRefused, {}};
  }
  return {Outcome::LoggedIn, check.taxRegCode};
}

bool confirmNewAccount(Operator& op, const std::string& userId, const std::string& password,
                       const std::string& confirmation, const std::string& taxRegCode) {
  const char* refusal = nullptr;
  if (password.empty())
    refusal = "密码不能为空！";
  else if (password == " ")
    refusal = "密码不能为空格！";
  else if (password != confirmation)
    refusal = "密码确认错误！";
  if (refusal) {
    op.warn(refusal, kCaptionError);
    return false;
  }
  try {
    checkUserId(userId);
  } catch (const std::exception& e) {
    op.warn(e.what(), kCaptionError);
    return false;
  }
  bool created = false;
  try {
    created = AddUserAccount(userId, password, taxRegCode);
  } catch (const std::exception& e) {
    op.errorReport(e.what());
  }
  if (!created) {
    op.warn("未知原因，添加用户失败！", kCaptionError);
    return false;
  }
  op.warn("添加用户成功！", kCaptionConfirm);
  return true;
}

Session openSession(const std::string& userId, const std::string& taxRegCode) {
  Session s;
  s.UserID = userId;
  s.TaxRegCode = taxRegCode;
  s.Version = ReadVersionInfo();
  // A save killed last time may have left temporary files, or a material the
  // index does not show yet. A folder that cannot be repaired now still opens:
  // the lists report what they cannot read.
  try {
    recoverUserFolder(userId);
  } catch (const Error&) {
  }
  return s;
}

}  // namespace quill
