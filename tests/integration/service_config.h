#pragma once
// config.xml of a test program folder pointing at the running stand-in
// service, optionally through a proxy; the update service may be given
// another port (one where nothing answers).
#include <sstream>
#include <string>

#include "support/program_folder.h"

namespace quill::integration {

inline constexpr const char* kPort = QUILL_SANDBOX_PORT;

// The proxy entry of config.xml.
struct ProxySetting {
  std::string address, port, user, password;
};

inline void writeConfig(const ProxySetting& proxy = {}, const std::string& downloadPort = kPort) {
  std::ostringstream c;
  c << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n"
    << "  <Product><productId>QUILLMERE-ETAX</productId><versionInfo>1.0</versionInfo></Product>\n"
    << "  <ServerIp><ip>127.0.0.1</ip><port>" << kPort << "</port></ServerIp>\n"
    << "  <DownloadServerIp><ip>127.0.0.1</ip><port>" << downloadPort << "</port></DownloadServerIp>\n"
    << "  <Agent><Judge>1</Judge><Address>" << proxy.address << "</Address><Port>" << proxy.port
    << "</Port><UserName>" << proxy.user << "</UserName><PassWord>" << proxy.password
    << "</PassWord></Agent>\n</config>\n";
  testing::ProgramFolder::write("config.xml", c.str());
}

}  // namespace quill::integration
