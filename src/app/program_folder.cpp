#include "app/program_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/error.h"
#include "store/config.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

namespace {

const char* const kTemplateFiles[] = {"config.xml", "xml/INFO_LOGIN.xml"};

std::string absoluteOf(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) throw Error("无法确定程序文件夹“" + path + "”的位置：" + ec.message());
  return p.lexically_normal().generic_string();
}

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Makes a folder and its missing parents with mode 700 (the umask can only
// take more away), so no moment passes in which others could enter it.
void createOwnerOnly(const fs::path& dir, std::error_code& ec) {
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (st.type() != fs::file_type::not_found) return;  // there already, or cannot be told (ec)
  ec.clear();
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    createOwnerOnly(parent, ec);
    if (ec) return;
  }
#ifndef _WIN32
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) ec.assign(errno, std::generic_category());
#else
  fs::create_directory(dir, ec);
#endif
}

// Takes group's and others' access from a folder an earlier release made with
// the umask's permissions. A symbolic link is the user's own arrangement.
void keepForOwner(const fs::path& dir, const std::string& folder) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (ec || !fs::is_directory(st)) return;
  const fs::perms open = fs::perms::group_all | fs::perms::others_all;
  if ((st.permissions() & open) == fs::perms::none) return;
  fs::permissions(dir, open, fs::perm_options::remove, ec);
  if (ec) throw Error("无法把程序文件夹“" + folder + "”设为仅本人可用：" + ec.message());
}

}  // namespace

FolderChoice chooseProgramFolder(const FolderInputs& in) {
  if (!in.option.empty()) return {withoutTrailingSlash(absoluteOf(in.option)), false};
  std::error_code ec;
  if (!in.exeDir.empty() && fs::is_regular_file(fs::path(in.exeDir) / "config.xml", ec))
    return {withoutTrailingSlash(absoluteOf(in.exeDir)), false};
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  fs::path base;
  if (!in.xdgDataHome.empty() && fs::path(in.xdgDataHome).is_absolute())
    base = in.xdgDataHome;
  else if (!in.home.empty() && fs::path(in.home).is_absolute())
    base = fs::path(in.home) / ".local" / "share";
  else
    throw Error("找不到用户的主文件夹（HOME 未设置），请用 --folder 指定程序文件夹");
  return {withoutTrailingSlash((base / "quillmere").lexically_normal().generic_string()), true};
}

void prepareProgramFolder(const std::string& folder, const std::string& templateDir,
                          const FolderSetup& setup) {
  const fs::path root(folder);
  std::error_code ec;
  if (setup.ownerOnly) {
    createOwnerOnly(root, ec);
    if (!ec) keepForOwner(root, folder);
  }
  if (!ec) fs::create_directories(root / "xml" / "ZD_Pub", ec);
  if (ec || !fs::is_directory(root / "xml" / "ZD_Pub"))
    throw Error("无法创建程序文件夹“" + folder + "”：" +
                (ec ? ec.message() : std::string("同名的文件已存在")));
  for (const char* name : kTemplateFiles) {
    const fs::path target = root / name;
    if (fs::exists(fs::symlink_status(target, ec))) continue;  // the user's own file stays
    const std::string source = (fs::path(templateDir) / name).generic_string();
    // readFile names the template file when it is missing; the copy is atomic,
    // so a start that is killed leaves either no file or the whole one.
    xml::writeFileAtomically(target.generic_string(), xml::readFile(source));
  }
  if (!setup.version.empty()) UpdateVersionInfo(setup.version, (root / kConfigFile).generic_string());
}

std::string installedDataDir(const std::string& exeDir) {
  return (fs::path(exeDir).parent_path() / "share" / "quillmere").lexically_normal().generic_string();
}

}  // namespace quill
