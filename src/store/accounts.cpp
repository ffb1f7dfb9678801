#include "store/accounts.h"

#include <sodium.h>

#include <charconv>
#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "base/names.h"
#include "store/doc_index.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

namespace {

constexpr std::string_view kHashPrefix = crypto_pwhash_STRPREFIX;  // "$argon2id$"

void initSodium() {
  static const int rc = sodium_init();  // thread-safe, and only once
  if (rc < 0) throw Error("密码库 libsodium 无法初始化。");
}

Error unreadableHash() {
  return Error(std::string("账户文件“") + kLoginFile + "”中的密码记录无法校验，请检查账户文件。");
}

// Reads "<name>=<number>" followed by `end` off the front of s.
bool takeNumber(std::string_view& s, std::string_view name, char end, unsigned long long& value) {
  if (!s.starts_with(name) || s.size() <= name.size() || s[name.size()] != '=') return false;
  s.remove_prefix(name.size() + 1);
  auto [next, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || next == s.data() || next == s.data() + s.size() || *next != end)
    return false;
  s.remove_prefix(static_cast<size_t>(next - s.data()) + 1);
  return true;
}

// A stored hash names its own cost ("$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$...").
// It is verified only up to libsodium's "sensitive" cost, a few seconds at most:
// a damaged or hostile record must not make a login take gigabytes or hours.
bool affordable(std::string_view s) {
  s.remove_prefix(kHashPrefix.size());
  unsigned long long version = 0, memoryKiB = 0, passes = 0, lanes = 0;
  return takeNumber(s, "v", '$', version) && takeNumber(s, "m", ',', memoryKiB) &&
         takeNumber(s, "t", ',', passes) && takeNumber(s, "p", '$', lanes) && version == 19 &&
         memoryKiB <= crypto_pwhash_MEMLIMIT_SENSITIVE / 1024 &&
         passes <= crypto_pwhash_OPSLIMIT_SENSITIVE && lanes == 1;
}

}  // namespace

std::string hashPassword(const std::string& password) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  // libsodium's cost for interactive logins: about 64 MB and a fraction of a second.
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw Error("无法计算密码的散列值（内存不足）。");
  return out;
}

bool isPasswordHash(const std::string& stored) { return stored.starts_with(kHashPrefix); }

bool passwordMatches(const std::string& stored, const std::string& typed) {
  if (!isPasswordHash(stored)) return stored == typed;  // written in clear by an earlier release
  if (stored.size() >= crypto_pwhash_STRBYTES || !affordable(stored)) throw unreadableHash();
  initSodium();
  return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
}

LoginCheck verifyLogin(const std::string& userId, const std::string& password) {
  xml::Document doc = xml::Document::load(kLoginFile);
  xml::Node match;
  for (xml::Node account = doc.root().firstChild(); account; account = account.nextSibling())
    if (account.childText("UserId") == userId) match = account;  // the last one decides
  if (!match) return {LoginCheck::Kind::NoSuchUser, {}};
  const std::string stored = match.childText("Password");
  if (!passwordMatches(stored, password)) return {LoginCheck::Kind::WrongPassword, {}};
  xml::Node element = match.child("Password");
  if (element && !isPasswordHash(stored)) {
    // The password was kept in clear: from this login on only its hash is.
    element.setText(hashPassword(password));
    doc.save(kLoginFile);
  }
  return {LoginCheck::Kind::Accepted, match.childText("TaxRegCode")};
}

std::string CheckLogin(const std::string& userId, const std::string& password) {
  LoginCheck check = verifyLogin(userId, password);
  switch (check.kind) {
    case LoginCheck::Kind::NoSuchUser:
      return kNoSuchUser;
    case LoginCheck::Kind::WrongPassword:
      return kWrongPassword;
    case LoginCheck::Kind::Accepted:
      break;
  }
  return check.taxRegCode;
}

bool AddUserAccount(const std::string& userId, const std::string& password,
                    const std::string& taxRegCode) {
  checkUserId(userId);
  // Read the account file first: a malformed one stops everything before any write.
  xml::Document doc = xml::Document::load(kLoginFile);
  const std::string hashed = hashPassword(password);

  // The folder and its index come before the account record, so an account
  // never exists without its index.
  std::error_code ec;
  fs::create_directory(fs::path(userFolder(userId)), ec);
  if (!fs::is_directory(userFolder(userId), ec))
    throw Error("无法创建用户文件夹“" + userFolder(userId) + "”。");
  if (!createUserIndex(userId)) return false;

  xml::Node user = doc.root().append("User");
  user.append("UserId", userId);
  user.append("Password", hashed);
  user.append("TaxRegCode", taxRegCode);
  doc.save(kLoginFile);
  return true;
}

}  // namespace quill
