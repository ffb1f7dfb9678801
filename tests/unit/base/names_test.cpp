/*
 * Checks the user-id rules. isSafePathComponent and checkUserId must refuse any name that could
 * not stand alone as one folder name. checkUserId also refuses the program's own names under xml
 * in any letter case, and quotes the refused name in its error. userFolder puts a valid id under
 * xml/ with a trailing slash.
 */
#include "base/names.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace quill {

TEST(Names, RefusesNamesThatCannotBeAFolderOfTheirOwn) {
  // The list covers empty and dot names, path separators, reserved punctuation, leading or
  // trailing blanks, trailing dots, device names with or without an extension, and control
  // characters; each must fail both checks.
  const char* unsafe[] = {"",      ".",        "..",      "a/b",     "a\\b", "../x", "a:b",
                          "a*b",   "a?b",      "a\"b",    "a<b",     "a>b",  "a|b",  "ab ",
                          "ab.",   " ab",      "con",     "LPT1.xml", "a\tb", "\x7f", "\xff\xfe"};
  for (const char* name : unsafe) {
    EXPECT_FALSE(isSafePathComponent(name)) << name;
    EXPECT_THROW(checkUserId(name), Error) << name;
  }
  // Non-ASCII letters, inner dots and blanks, and names that only resemble device names ("COM0",
  // "console") pass.
  const char* safe[] = {"310101123456789", "纳税人A", "a.b", "a b", "COM0", "console"};
  for (const char* name : safe) EXPECT_TRUE(isSafePathComponent(name)) << name;
  EXPECT_EQ(userFolder("310101123456789"), "xml/310101123456789/");
}

TEST(Names, TheProgramsOwnNamesInXmlAreNoUserIdsInAnyCase) {
  for (const char* name : {"ZD_Pub", "zd_pub", "ZD_PUB", "INFO_LOGIN.xml", "info_login.XML"}) {
    try {
      checkUserId(name);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      // Whatever the case of the refused name, the message must contain it as given.
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // Names that only share a prefix with the program's own names, or are short digits, are
  // accepted.
  for (const char* name : {"ZD_Pub2", "ZD", "INFO_LOGIN", "1", "2"}) EXPECT_NO_THROW(checkUserId(name)) << name;
}

}  // namespace quill
