#pragma once
// The installation settings in config.xml. Every read opens and parses the
// file anew, so an edited file takes effect at the next use.
#include <string>

namespace quill {

inline constexpr const char* kConfigFile = "config.xml";

// Proxy settings, named after their elements.
struct RAgent {
  std::string Judge;
  std::string Address;
  std::string Port;
  std::string UserName;
  std::string PassWord;
};

std::string ReadProductId(const std::string& file = kConfigFile);
std::string ReadVersionInfo(const std::string& file = kConfigFile);
// "ip:port" of the command server, joined as written.
std::string ReadServerAddress(const std::string& file = kConfigFile);
// "ip:port" of the update server, joined as written.
std::string ReadDownloadServerAddress(const std::string& file = kConfigFile);
RAgent ReadAgent(const std::string& file = kConfigFile);

// Brings Product/versionInfo (of the last Product section) to the running
// program's version when it says another: a folder made by an earlier release
// still names that release, which the update service would refuse. Everything
// else in the file stays as it was; a file without a Product section is left
// alone. Returns whether the file was rewritten (atomically). Throws
// quill::Error naming the file when it cannot be read or written.
bool UpdateVersionInfo(const std::string& version, const std::string& file = kConfigFile);

}  // namespace quill
