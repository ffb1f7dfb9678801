#pragma once
// The sample taxpayer's windows against the running stand-in service:
// config.xml pointing at it, the communication password at hand, no update
// asked for, and the service told how to answer uploads.
#include <string>

#include "service_config.h"
#include "support/sample_taxpayer.h"

namespace quill::integration {

struct WindowWorld : testing::SampleWindowWorld {
  // `uploadAnswer`: the lines of upload.properties after "success=true";
  // empty leaves the service's answer as it is.
  explicit WindowWorld(const std::string& uploadAnswer = "result=1\n") {
    writeConfig();
    const std::string state = QUILL_SANDBOX_STATE;
    if (!uploadAnswer.empty())
      testing::ProgramFolder::write(state + "/upload.properties", "success=true\n" + uploadAnswer);
    testing::ProgramFolder::write(state + "/version.properties", "needUpdate=false\ncurrentVersion=1.0\n");
    session.Version = "1.0";
    op.passwords = {std::string("123456")};
  }
};

}  // namespace quill::integration
