#include "server/remotable.h"

#include <gtest/gtest.h>

namespace quill {

// What goes out reads back the same: the request envelope has the shape of a reply.
WSCommandContext roundTrip(const WSCommandContext& c) {
  return contextFromValue(soap::decodeReturn(soap::encodeCall(kServiceNs, "execute", "wscc", toValue(c))));
}

TEST(Remotable, EveryActionFormTravelsWithItsRunTimeType) {
  MaterialVO vo;
  vo.materialId = "M-1";
  vo.content = "<?xml version=\"1.0\" encoding=\"GB2312\"?><SB001>营业税</SB001>";
  vo.status = "1";
  MaterialForm form;
  form.materialVOArray = {vo, MaterialVO{}};
  form.methodName = "get";
  form.userId = "310104000000001";
  form.password = "pw&<";
  form.success = true;

  InfomationVO info;
  info.dataArray = {"<SB001/>", "", "第二份"};
  info.transType = "declare";

  UpSeForm upse;
  upse.productId = "QUILLMERE-ETAX";
  upse.versionInfo = "1.0";
  PVSVO pvs;
  pvs.currentVersion = "1.1";
  pvs.needUpdate = true;
  pvs.fileSize = 1024;
  pvs.serverList = {{"127.0.0.1", "18080", "up"}};
  upse.pvsVo = pvs;

  UserVO user{"u", "old", "new", false, "", "changePwd"};
  const ActionForm forms[] = {form, info, upse, user, WebMaterialVO{"d", "", true}, std::monostate{}};
  for (const ActionForm& f : forms) {
    WSCommandContext c;
    c.actionForm = f;
    c.commandName = "DataManageCommand";
    c.usertrans = true;
    c.executeTime = 1234567890123;
    EXPECT_EQ(roundTrip(c), c) << f.index();
  }
}

TEST(Remotable, FieldsGoOutInTheirDeclaredOrder) {
  WSCommandContext c;
  c.actionForm = UserVO{};
  soap::Value v = toValue(c);
  std::vector<std::string> names;
  for (const auto& [name, _] : v.fields) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"actionForm", "commandName", "event", "executeTime",
                                             "target", "txDsName", "usertrans"}));
  names.clear();
  for (const auto& [name, _] : v.fields.front().value->fields) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"userId", "password", "newPwd", "success", "returnMsg",
                                             "action"}));
  EXPECT_EQ(v.field("executeTime")->type, soap::xsd("long"));
  EXPECT_EQ(v.field("target")->type, soap::xsd("int"));
}

}  // namespace quill
