#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

// The working directory is a scratch folder; data/ serves as the installed template.
TEST(ProgramFolderChoice, OptionThenExecutableFolderThenUserDataFolder) {
  ProgramFolder scratch;
  const std::string cwd = fs::current_path().generic_string();
  fs::create_directories("built");
  ProgramFolder::write("built/config.xml", "<config/>");
  fs::create_directories("installed/bin");

  struct Case {
    FolderInputs in;
    std::string expected;
  } cases[] = {
      // the option wins, made absolute against the working directory at start
      {{"clients/a/", cwd + "/built", "/data", "/home/u"}, cwd + "/clients/a"},
      {{"/srv/shared", "", "", "/home/u"}, "/srv/shared"},
      // the build tree: config.xml beside the executable
      {{"", cwd + "/built", "/data", "/home/u"}, cwd + "/built"},
      // installed: the user's data folder
      {{"", cwd + "/installed/bin", "/data/", "/home/u"}, "/data/quillmere"},
      {{"", cwd + "/installed/bin", "", "/home/u"}, "/home/u/.local/share/quillmere"},
      // a relative XDG_DATA_HOME is not valid and is ignored
      {{"", cwd + "/installed/bin", "rel/data", "/home/u"}, "/home/u/.local/share/quillmere"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooseProgramFolder(c.in), c.expected) << c.in.option << "|" << c.in.exeDir;

  EXPECT_THROW(chooseProgramFolder({"", cwd + "/installed/bin", "", ""}), Error);
  EXPECT_THROW(chooseProgramFolder({"", cwd + "/installed/bin", "rel", "rel"}), Error);
}

TEST(ProgramFolderPreparation, FirstStartCopiesTheTemplate) {
  ProgramFolder scratch;
  prepareProgramFolder("home/quillmere", QUILL_DATA_DIR);
  EXPECT_TRUE(fs::is_directory("home/quillmere/xml/ZD_Pub"));
  for (const char* f : {"config.xml", "xml/INFO_LOGIN.xml"})
    EXPECT_EQ(ProgramFolder::read(std::string("home/quillmere/") + f),
              ProgramFolder::read(std::string(QUILL_DATA_DIR) + "/" + f))
        << f;
}

TEST(ProgramFolderPreparation, UpgradeKeepsEverythingTheUserHas) {
  ProgramFolder scratch;  // a folder in use: edited settings, an account, a material
  ProgramFolder::write("config.xml", "<config>edited</config>");
  ProgramFolder::write("xml/INFO_LOGIN.xml", "<Users><User>mine</User></Users>");
  fs::create_directories("xml/310104000000001");
  ProgramFolder::write("xml/310104000000001/INFO.xml", "<index/>");
  fs::remove_all("xml/ZD_Pub");  // a folder removed by hand comes back

  prepareProgramFolder(".", QUILL_DATA_DIR);
  prepareProgramFolder(".", QUILL_DATA_DIR);

  EXPECT_EQ(ProgramFolder::read("config.xml"), "<config>edited</config>");
  EXPECT_EQ(ProgramFolder::read("xml/INFO_LOGIN.xml"), "<Users><User>mine</User></Users>");
  EXPECT_EQ(ProgramFolder::read("xml/310104000000001/INFO.xml"), "<index/>");
  EXPECT_TRUE(fs::is_directory("xml/ZD_Pub"));
  // only the missing file is filled in
  fs::remove("xml/INFO_LOGIN.xml");
  prepareProgramFolder(".", QUILL_DATA_DIR);
  EXPECT_EQ(ProgramFolder::read("config.xml"), "<config>edited</config>");
  EXPECT_EQ(ProgramFolder::read("xml/INFO_LOGIN.xml"),
            ProgramFolder::read(std::string(QUILL_DATA_DIR) + "/xml/INFO_LOGIN.xml"));
}

TEST(ProgramFolderPreparation, FailuresNameThePlaceAndLeaveNoHalfFolder) {
  ProgramFolder scratch;
  ProgramFolder::write("taken", "a file, not a folder");
  try {
    prepareProgramFolder("taken", QUILL_DATA_DIR);
    FAIL() << "a file in the way was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("taken"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ProgramFolder::read("taken"), "a file, not a folder");

  // a broken installation without its template: an error naming the missing file,
  // and no empty or partial config.xml that a later start would take as the user's
  try {
    prepareProgramFolder("fresh", "no-template");
    FAIL() << "a missing template was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("no-template/config.xml"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists("fresh/config.xml"));
}

}  // namespace quill
