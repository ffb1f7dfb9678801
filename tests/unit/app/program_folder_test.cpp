#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "base/error.h"
#include "store/config.h"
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
    bool userDataFolder;
  } cases[] = {
      // the option wins, made absolute against the working directory at start
      {{"clients/a/", cwd + "/built", "/data", "/home/u"}, cwd + "/clients/a", false},
      {{"/srv/shared", "", "", "/home/u"}, "/srv/shared", false},
      // the build tree: config.xml beside the executable
      {{"", cwd + "/built", "/data", "/home/u"}, cwd + "/built", false},
      // installed: the user's data folder
      {{"", cwd + "/installed/bin", "/data/", "/home/u"}, "/data/quillmere", true},
      {{"", cwd + "/installed/bin", "", "/home/u"}, "/home/u/.local/share/quillmere", true},
      // a relative XDG_DATA_HOME is not valid and is ignored
      {{"", cwd + "/installed/bin", "rel/data", "/home/u"}, "/home/u/.local/share/quillmere", true},
  };
  for (const Case& c : cases) {
    const FolderChoice choice = chooseProgramFolder(c.in);
    EXPECT_EQ(choice.path, c.expected) << c.in.option << "|" << c.in.exeDir;
    EXPECT_EQ(choice.userDataFolder, c.userDataFolder) << c.in.option << "|" << c.in.exeDir;
  }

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

namespace {

// The mode of a folder, as "700".
std::string modeOf(const fs::path& p) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all));
  return text;
}

// The umask is the test's own for the time of one test.
struct Umask {
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

}  // namespace

TEST(ProgramFolderPreparation, TheUsersDataFolderIsForItsOwnerAlone) {
  ProgramFolder scratch;
  Umask mask(022);
  const FolderSetup owner{true, ""};
  // First start: the folder and its missing parents are made with mode 700.
  prepareProgramFolder("data/home/quillmere", QUILL_DATA_DIR, owner);
  EXPECT_EQ(modeOf("data/home/quillmere"), "700");
  EXPECT_EQ(modeOf("data/home"), "700");
  EXPECT_EQ(modeOf("data"), "700");

  // A folder 0.9 made with the umask's 755 is closed to others; its files stay.
  fs::create_directories("old/quillmere");
  fs::permissions("old/quillmere", fs::perms(0755));
  ProgramFolder::write("old/quillmere/config.xml", "<config/>");
  prepareProgramFolder("old/quillmere", QUILL_DATA_DIR, owner);
  EXPECT_EQ(modeOf("old/quillmere"), "700");
  EXPECT_EQ(ProgramFolder::read("old/quillmere/config.xml"), "<config/>");

  // A folder named on the command line keeps what the umask gives, and so
  // does the place a symbolic link in the data folder's stead points to.
  prepareProgramFolder("shared", QUILL_DATA_DIR);
  EXPECT_EQ(modeOf("shared"), "755");
  fs::create_directories("elsewhere/quillmere");
  fs::permissions("elsewhere/quillmere", fs::perms(0775));
  fs::create_directory_symlink(fs::absolute("elsewhere/quillmere"), "link");
  prepareProgramFolder("link", QUILL_DATA_DIR, owner);
  EXPECT_EQ(modeOf("elsewhere/quillmere"), "775");
  EXPECT_TRUE(fs::exists("elsewhere/quillmere/xml/INFO_LOGIN.xml"));
}

TEST(ProgramFolderPreparation, AFolderOfAnEarlierReleaseReportsTheRunningVersion) {
  ProgramFolder scratch;
  ProgramFolder::write("config.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<config>
  <Product><productId>QUILLMERE-ETAX</productId><versionInfo>0.9</versionInfo></Product>
  <ServerIp><ip>tax.example.cn</ip><port>8443</port></ServerIp>
  <DownloadServerIp><ip>update.example.cn</ip><port>80</port></DownloadServerIp>
</config>)");
  prepareProgramFolder(".", QUILL_DATA_DIR, {false, "1.0"});
  EXPECT_EQ(ReadVersionInfo(), "1.0");
  EXPECT_EQ(ReadProductId(), "QUILLMERE-ETAX");
  EXPECT_EQ(ReadServerAddress(), "tax.example.cn:8443");
  EXPECT_EQ(ReadDownloadServerAddress(), "update.example.cn:80");

  // A folder made now from a template of another version gets the running one too.
  prepareProgramFolder("fresh", QUILL_DATA_DIR, {false, "7.5"});
  EXPECT_EQ(ReadVersionInfo("fresh/config.xml"), "7.5");
}

}  // namespace quill
