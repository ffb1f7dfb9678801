#include "store/accounts.h"

#include <filesystem>

#include "base/error.h"
#include "base/names.h"
#include "store/doc_index.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

std::string CheckLogin(const std::string& userId, const std::string& password) {
  xml::Document doc = xml::Document::load(kLoginFile);
  xml::Node match;
  for (xml::Node account = doc.root().firstChild(); account; account = account.nextSibling())
    if (account.childText("UserId") == userId) match = account;  // the last one decides
  if (!match) return kNoSuchUser;
  if (match.childText("Password") != password) return kWrongPassword;
  return match.childText("TaxRegCode");
}

bool AddUserAccount(const std::string& userId, const std::string& password,
                    const std::string& taxRegCode) {
  checkUserId(userId);
  // Read the account file first: a malformed one stops everything before any write.
  xml::Document doc = xml::Document::load(kLoginFile);

  // The folder and its index come before the account record, so an account
  // never exists without its index.
  std::error_code ec;
  fs::create_directory(fs::path(userFolder(userId)), ec);
  if (!fs::is_directory(userFolder(userId), ec))
    throw Error("无法创建用户文件夹“" + userFolder(userId) + "”。");
  if (!createUserIndex(userId)) return false;

  xml::Node user = doc.root().append("User");
  user.append("UserId", userId);
  user.append("Password", password);
  user.append("TaxRegCode", taxRegCode);
  doc.save(kLoginFile);
  return true;
}

}  // namespace quill
