// Saves killed at random moments: a child saves materials in a loop and is
// killed with SIGKILL; each restart opens the user folder as a login does and
// then checks that nothing committed was lost, the index parses and agrees
// with the files, and no temporary file is left. QUILL_CRASH_CYCLES sets the
// number of cycles (a few dozen by default, more by hand).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include "store/doc_index.h"
#include "store/materials.h"
#include "store/xml.h"
#include "support/program_folder.h"

extern char** environ;

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

namespace {

long long number(const std::string& version) { return std::stoll(version); }

// The highest version the child reported committed for each material.
std::map<std::string, long long> committed(const std::string& log) {
  std::map<std::string, long long> out;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, type, version;
    if (fields >> id >> type >> version) out[id] = std::max(out[id], number(version));
  }
  return out;
}

pid_t startSaver(const std::string& folder, const std::string& log, unsigned seed) {
  std::string program = QUILL_CRASH_SAVER, seedText = std::to_string(seed);
  char* argv[] = {program.data(), const_cast<char*>(folder.c_str()), const_cast<char*>(log.c_str()),
                  seedText.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

}  // namespace

TEST(CrashTest, KilledSavesLoseNothingAndLeaveNothingBehind) {
  ProgramFolder folder;
  fs::create_directory("xml/u1");
  ASSERT_TRUE(createUserIndex("u1"));
  const std::string root = folder.root().string();
  const std::string log = root + "/committed.log";
  const char* env = std::getenv("QUILL_CRASH_CYCLES");
  const int cycles = env ? std::atoi(env) : 40;
  std::mt19937 rng(20261212);

  int entriesUpdated = 0, orphansIndexed = 0, movedAside = 0, losses = 0, killedMidway = 0;
  size_t temporaries = 0, saves = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    const pid_t pid = startSaver(root, log, rng());
    ASSERT_GT(pid, 0);
    ::usleep(2000 + rng() % 400000);  // a save with its syncs takes some milliseconds
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;

    // The restart: the user folder is opened again.
    const FolderRecovery r = recoverUserFolder("u1");
    temporaries += r.temporaryFilesRemoved;
    entriesUpdated += r.index.entriesUpdated;
    orphansIndexed += r.index.orphansIndexed;
    movedAside += static_cast<int>(r.index.movedAside.size());
    if (r.temporaryFilesRemoved || r.index.entriesUpdated || r.index.orphansIndexed) ++killedMidway;

    ASSERT_NO_THROW(xml::Document::load("xml/u1/INFO.xml"));
    std::map<std::string, RSimpleInfo> entries;
    for (RSimpleInfo& e : searchIndex("u1", "", "", "", "", "")) entries[e.MaterialId] = e;
    // Index and files agree: every entry's file holds its id and version (and
    // a flat return its amount); every file has an entry; nothing temporary.
    for (const auto& [id, e] : entries) {
      std::optional<MaterialFacts> f;
      ASSERT_NO_THROW(f = readMaterialFacts("xml/u1/" + e.FileName)) << e.FileName;
      ASSERT_TRUE(f);
      EXPECT_EQ(f->MaterialId, id);
      EXPECT_EQ(f->Version, e.Version) << e.FileName;
      if (e.MaterialTypeCode == "GS001") {
        EXPECT_EQ(f->TaxFinal, e.TaxFinal) << e.FileName;
      }
    }
    size_t files = 0;
    for (const auto& d : fs::directory_iterator("xml/u1")) {
      const std::string name = d.path().filename().string();
      EXPECT_FALSE(xml::isTemporaryFileName(name)) << name;
      if (name != "INFO.xml") ++files;
    }
    EXPECT_EQ(files, entries.size());
    // Every committed material is there with at least its committed version.
    const auto done = committed(log);
    for (const auto& [id, version] : done) {
      auto it = entries.find(id);
      if (it == entries.end() || number(it->second.Version) < version) ++losses;
    }
    saves = done.size();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(losses, 0);
  EXPECT_EQ(movedAside, 0);
  std::ifstream in(log);
  const auto lines = std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  std::cout << "crash test: " << cycles << " cycles, " << lines << " committed saves of " << saves
            << " materials; " << killedMidway << " restarts repaired something: " << entriesUpdated
            << " entries took their file's version, " << orphansIndexed << " orphan files indexed, "
            << temporaries << " temporary files removed, " << movedAside << " moved aside; "
            << losses << " losses\n";
}

}  // namespace quill
