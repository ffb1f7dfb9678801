/*
 * Tests confirmPasswordChange, which handles the local login password in kLoginFile and the
 * communication password sent through a CommandSender. Each Fixture is a fresh folder with account
 * u1 and password old, a session whose user is u1, and a sender that counts its calls. The sender
 * reads accept only when it is called, so setting f.accept after construction changes the reply.
 */
#include "app/password_change.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/accounts.h"
#include "base/error.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"

namespace quill {

using testing::ProgramFolder;
using testing::RecordingOperator;

namespace {
struct Fixture {
  ProgramFolder folder;
  Session session;
  RecordingOperator op;
  FixedClock clock{{2026, 12, 11}};
  Exchange ex{session, op, clock};
  int serverCalls = 0;
  bool accept = true;
  CommandSender send = [this](const std::string&, const WSCommandContext&, ProxyUse, CallProgress&) {
    ++serverCalls;
    WSCommandContext c;
    // When the reply refuses, its message is shown before the general failure message.
    c.actionForm = UserVO{"u1", "", "", accept, accept ? "" : "原通信密码错误", "changePwd"};
    return c;
  };
  Fixture() {
    session.UserID = "u1";
    AddUserAccount("u1", "old", "u1");
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (auto& s : op.shown) out.push_back(s.text);
    return out;
  }
};
using V = std::vector<std::string>;
}  // namespace

// The first three input fields are the local old, new and confirmation passwords. Only a mismatch
// or a wrong old password clears them. An empty old password skips the local part entirely:
// nothing is shown and the file stays unchanged.
TEST(PasswordChange, LocalPart) {
  struct Case {
    PasswordChangeInput in;
    V messages;
    bool cleared;
    const char* loginPassword;
  } cases[] = {
      {{"old", "", "", "", "", ""}, {"客户端新密码不能为空！"}, false, "old"},
      {{"old", " ", " ", "", "", ""}, {"客户端新密码不能为空格！"}, false, "old"},
      {{"old", "a", "b", "", "", ""}, {"客户端新密码确认错误！"}, true, "old"},
      {{"bad", "a", "a", "", "", ""}, {"客户端原始密码错误！"}, true, "old"},
      {{"old", "a", "a", "", "", ""}, {"客户端密码修改成功！"}, false, "a"},
      {{"", "a", "a", "", "", ""}, {}, false, "old"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const std::string before = ProgramFolder::read(kLoginFile);
    PasswordChangeOutcome out = confirmPasswordChange(f.ex, c.in, f.send);
    EXPECT_EQ(f.texts(), c.messages);
    EXPECT_EQ(out.clearLocalFields, c.cleared);
    EXPECT_TRUE(out.close);
    // The login file still accepts the expected password, which stays old unless the change
    // succeeded.
    EXPECT_EQ(CheckLogin("u1", c.loginPassword), "u1");
    if (c.messages.empty()) {
      EXPECT_EQ(ProgramFolder::read(kLoginFile), before);
    }
  }
}

// Mismatch and length are checked before any server call. The verified flag is set only when the
// one call is accepted.
TEST(PasswordChange, CommunicationPart) {
  struct Case {
    PasswordChangeInput in;
    bool accept;
    V messages;
    int calls;
  } cases[] = {
      {{"", "", "", "111111", "222222", "222223"}, true, {"两次输入的通信新密码不一致"}, 0},
      {{"", "", "", "111111", "22222", "22222"}, true, {"通信密码长度至少为6位"}, 0},
      {{"", "", "", "111111", "税务局", "税务局"}, true, {"修改通信密码成功"}, 1},  // 6 code-page bytes
      {{"", "", "", "111111", "222222", "222222"}, false, {"原通信密码错误", "修改通信密码失败"}, 1},
      // A wrong local password still lets the communication part run.
      {{"bad", "a", "a", "111111", "222222", "222222"}, true, {"客户端原始密码错误！", "修改通信密码成功"}, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.accept = c.accept;
    confirmPasswordChange(f.ex, c.in, f.send);
    EXPECT_EQ(f.texts(), c.messages);
    EXPECT_EQ(f.serverCalls, c.calls);
    EXPECT_EQ(f.session.ServerPasswordVerified, c.accept && c.calls == 1);
  }
  // A server that cannot be reached: error report, the dialog stays open.
  Fixture f;
  f.send = [](const std::string&, const WSCommandContext&, ProxyUse, CallProgress&) -> WSCommandContext {
    throw Error("无法连接服务器");
  };
  PasswordChangeOutcome out = confirmPasswordChange(f.ex, {"", "", "", "111111", "222222", "222222"}, f.send);
  EXPECT_FALSE(out.close);
  EXPECT_TRUE(f.op.last().isErrorReport);
}

}  // namespace quill
