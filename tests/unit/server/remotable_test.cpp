/*
 * Checks that a WSCommandContext and its SOAP form map onto each other: every ActionForm
 * alternative must survive encoding and decoding, and fields must go out in a fixed order with
 * their xsd types. The last test feeds the streaming ContextReader replies whose array items are
 * referenced in order, referenced in reverse or written inline, split into small pieces or given
 * whole, and expects the same objects each time.
 */
#include "server/remotable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "support/crafted_replies.h"

namespace quill {

// What goes out reads back the same: the request envelope has the shape of a reply.
WSCommandContext roundTrip(const WSCommandContext& c) {
  // Wraps toValue in the same call envelope the client sends and parses it with contextFromReply,
  // so a field dropped or altered either way shows as inequality.
  return contextFromReply(soap::encodeCall(kServiceNs, "execute", "wscc", toValue(c)));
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
  // Characters that XML must escape, so the round trip also covers escaping.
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
  // One of each ActionForm alternative, with monostate for no form; a failure message gives the
  // variant's index.
  const ActionForm forms[] = {form, info, upse, user, WebMaterialVO{"d", "", true}, std::monostate{}};
  for (const ActionForm& f : forms) {
    WSCommandContext c;
    c.actionForm = f;
    c.commandName = "DataManageCommand";
    c.usertrans = true;
    // A value beyond 32 bits, so executeTime must travel as a long without losing digits.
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
  // The first field is actionForm, whose own fields must follow UserVO's declared order.
  for (const auto& [name, _] : v.fields.front().value->fields) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"userId", "password", "newPwd", "success", "returnMsg",
                                             "action"}));
  // executeTime and target carry their xsd types even at default values.
  EXPECT_EQ(v.field("executeTime")->type, soap::xsd("long"));
  EXPECT_EQ(v.field("target")->type, soap::xsd("int"));
}

// The items of an array become objects as they are read, whether they stand
// in the array or are referred to from it, in the order the server wrote the
// elements or in another; a reply fed in small pieces reads as the whole.
TEST(Remotable, ArrayItemsReadAsTheyArriveKeepTheirOrder) {
  const std::vector<std::string> contents = {"<A>1 &amp; 2</A>", "<B/>", "<C>三</C>"};
  // getReply writes the array as references to multiRef elements starting at id2, which the lines
  // below reorder.
  std::string inOrder = test::getReply(contents);
  // The same with the elements the array refers to in reverse order.
  std::string reversed = inOrder;
  const size_t first = reversed.find("<multiRef id=\"id2\""), end = reversed.find("</soapenv:Body>");
  std::vector<std::string> refs;
  // Cuts each multiRef through its closing tag and newline (12 characters) up to the end of the
  // Body, then puts them back in reverse.
  for (size_t at = first; at < end;) {
    const size_t next = reversed.find("</multiRef>\n", at) + 12;
    refs.push_back(reversed.substr(at, next - at));
    at = next;
  }
  std::reverse(refs.begin(), refs.end());
  std::string joined;
  for (const std::string& r : refs) joined += r;
  reversed.replace(first, end - first, joined);

  WSCommandContext inlineContext;
  MaterialForm form;
  for (size_t i = 0; i < contents.size(); ++i) {
    MaterialVO v;
    v.materialId = "M" + std::to_string(i);
    v.dataClassCode = "dic";
    v.content = contents[i];
    form.materialVOArray.push_back(v);
  }
  form.success = true;
  inlineContext.actionForm = form;
  // The third form carries the items inline in the request envelope instead of as references.
  const std::string inlined = soap::encodeCall(kServiceNs, "execute", "wscc", toValue(inlineContext));

  for (const std::string* reply : {&std::as_const(inOrder), &std::as_const(reversed), &inlined}) {
    // Five-byte pieces split tags, entities and multibyte characters across feeds; the second pass
    // feeds the reply whole.
    for (size_t piece : {size_t{5}, reply->size()}) {
      ContextReader reader;
      for (size_t at = 0; at < reply->size(); at += piece) reader.feed(std::string_view(*reply).substr(at, piece));
      const WSCommandContext c = reader.finish();
      const auto& got = std::get<MaterialForm>(c.actionForm);
      EXPECT_TRUE(got.success);
      ASSERT_EQ(got.materialVOArray.size(), contents.size()) << *reply;
      for (size_t i = 0; i < contents.size(); ++i) {
        // The order follows the array's references, not the order the multiRef elements appear in.
        EXPECT_EQ(got.materialVOArray[i].materialId, "M" + std::to_string(i));
        EXPECT_EQ(got.materialVOArray[i].content, contents[i]);
      }
    }
  }
}

}  // namespace quill
