#pragma once
// The sample taxpayer of the fixture dictionaries, registered in the current
// (throw-away) program folder: its dictionaries copied in, its index created,
// and a session holding its loaded lists. No window needed.
#include <filesystem>
#include <string>
#include <vector>

#include "base/session.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"

namespace quill::testing {

inline constexpr const char* kSampleUser = "310104000000001";

inline Session sampleTaxpayer() {
  namespace fs = std::filesystem;
  const fs::path fixtures = fs::path(QUILL_FIXTURES) / "dictionaries";
  const std::string user = kSampleUser;
  fs::create_directories("xml/" + user);
  for (const auto& e : fs::directory_iterator(fixtures / "ZD_Pub"))
    fs::copy_file(e.path(), "xml/ZD_Pub" / e.path().filename(),
                  fs::copy_options::overwrite_existing);
  for (const auto& e : fs::directory_iterator(fixtures / "user"))
    fs::copy_file(e.path(), fs::path("xml/" + user) / e.path().filename(),
                  fs::copy_options::overwrite_existing);
  createUserIndex(user);
  Session session;
  session.UserID = session.TaxRegCode = user;
  std::vector<std::string> errors;
  session.dictionaries = loadDictionaries(user, errors);
  return session;
}

}  // namespace quill::testing
