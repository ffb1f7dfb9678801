/*
 * Tests the SOAP layer: encodeCall builds an RPC-encoded request from Values, and decodeReturn
 * reads replies whose values may stand in multiRef elements, resolved by namespace URI whatever
 * the prefix. The later tests bound what a reply may cost: faults, non-XML input, cycles and
 * dangling references become Errors; shared references decode once; nesting depth and expanded
 * size are capped; large texts decode whole, and cut-short replies are reported as incomplete;
 * decoded items count against the reply's size.
 */
#include "server/soap.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "store/xml.h"
#include "support/crafted_replies.h"

namespace quill::soap {

namespace {
const TypeName kContext{"urn:WSAgent", "WSCommandContext"};
const TypeName kMaterialForm{"urn:WSAgent", "MaterialForm"};
const TypeName kMaterialVO{"urn:WSAgent", "MaterialVO"};

// Returns the Error's message, or empty when the reply decodes; any other exception escapes and
// fails the test.
std::string errorOf(std::string_view xml) {
  try {
    decodeReturn(std::string(xml));
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(Soap, EncodesAnRpcCallWithTypedFieldsAndArrays) {
  Value form = Value::structure(kMaterialForm);
  // add returns a reference to the stored child, so an item pushed afterward lands in the form's
  // array.
  Value& array = form.add("materialVOArray", Value::array(kMaterialVO));
  Value vo = Value::structure(kMaterialVO);
  vo.add("flag", Value::boolean(false));
  vo.add("materialId", Value::string("ABC<&>"));
  array.push(vo);
  form.add("methodName", Value::string("get"));
  // A nil field goes out marked xsi:nil true instead of being left out.
  form.add("password", Value::nil());
  Value context = Value::structure(kContext);
  context.add("actionForm", form);
  context.add("commandName", Value::string("SyncDataCommand"));
  // The second argument names the xsd type, here long.
  context.add("executeTime", Value::integer(0, "long"));

  const std::string request = encodeCall("urn:WSAgent", "execute", "wscc", context);
  xml::Document doc = xml::Document::parse(request, "request");
  EXPECT_EQ(doc.root().namespaceUri(), kEnvelopeNs);
  xml::Node call = doc.root().child("Body").firstChild();
  EXPECT_EQ(call.localName(), "execute");
  EXPECT_EQ(call.namespaceUri(), "urn:WSAgent");
  EXPECT_EQ(call.attributeNs("encodingStyle", kEnvelopeNs), kEncodingNs);
  xml::Node wscc = call.child("wscc");
  const std::string type = wscc.attributeNs("type", kXsiNs);
  // The prefix is resolved through the element's namespace declarations, since the prefix itself
  // is not fixed.
  EXPECT_EQ(wscc.namespaceOf(type.substr(0, type.find(':'))), "urn:WSAgent");
  EXPECT_EQ(type.substr(type.find(':') + 1), "WSCommandContext");
  xml::Node sent = wscc.child("actionForm").child("materialVOArray");
  EXPECT_EQ(sent.attributeNs("type", kXsiNs), "soapenc:Array");
  // arrayType ends with the item type and the count, [1] for one item.
  EXPECT_TRUE(sent.attributeNs("arrayType", kEncodingNs).ends_with(":MaterialVO[1]"));
  // Escaped on the wire, the text reads back unchanged.
  EXPECT_EQ(sent.child("item").childText("materialId"), "ABC<&>");
  EXPECT_EQ(wscc.child("actionForm").child("password").attributeNs("nil", kXsiNs), "true");
  std::vector<std::string> order;
  for (xml::Node f : wscc.children()) order.push_back(f.localName());
  // Fields keep the order they were added in.
  EXPECT_EQ(order, (std::vector<std::string>{"actionForm", "commandName", "executeTime"}));
}

TEST(Soap, ReadsMultiRefRepliesByNamespaceNotPrefix) {
  // As an encoding server sends it: references, types under other prefixes,
  // an array of references, nil, fields in another order.
  const char* reply = R"(<?xml version="1.0" encoding="UTF-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
 <soapenv:Body>
  <ns1:executeResponse soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns1="urn:WSAgent">
   <executeReturn href="#id0"/>
  </ns1:executeResponse>
  <multiRef id="id1" soapenc:root="0" xsi:type="zz:MaterialForm" xmlns:zz="urn:WSAgent"
      xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">
   <success xsi:type="xsd:boolean">true</success>
   <materialVOArray xsi:type="soapenc:Array" soapenc:arrayType="zz:MaterialVO[2]">
     <item href="#id2"/><item href="#id3"/>
   </materialVOArray>
   <methodName xsi:type="soapenc:string">select</methodName>
   <password xsi:type="xsd:string" xsi:nil="true"/>
  </multiRef>
  <multiRef id="id0" soapenc:root="0" xsi:type="ns2:WSCommandContext" xmlns:ns2="urn:WSAgent"
      xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">
   <commandName xsi:type="xsd:string">SyncDataCommand</commandName>
   <actionForm href="#id1"/>
   <executeTime xsi:type="xsd:long">0</executeTime>
  </multiRef>
  <multiRef id="id2" xsi:type="a:MaterialVO" xmlns:a="urn:WSAgent"><materialId>M1</materialId><content>&lt;SB001/&gt;</content></multiRef>
  <multiRef id="id3" xsi:type="b:MaterialVO" xmlns:b="urn:WSAgent"><materialId>M2</materialId></multiRef>
 </soapenv:Body>
</soapenv:Envelope>)";
  // executeReturn refers to id0, which stands after id1, the element it refers to; references are
  // followed whatever their order in the document.
  const Reply decoded = decodeReturn(reply);
  const Reply::Item v = decoded.value();
  ASSERT_EQ(v.kind(), Value::Kind::Struct);
  EXPECT_EQ(v.type(), kContext);
  EXPECT_EQ(v.text_of("commandName"), "SyncDataCommand");
  const Reply::Item form = v.field("actionForm");
  ASSERT_TRUE(form);
  EXPECT_EQ(form.type(), kMaterialForm);
  EXPECT_TRUE(form.bool_of("success"));
  EXPECT_EQ(form.text_of("methodName"), "select");
  // soapenc:string is read as the xsd string type.
  EXPECT_EQ(form.field("methodName").type(), xsd("string"));
  EXPECT_EQ(form.field("password").kind(), Value::Kind::Nil);
  const Reply::Item array = form.field("materialVOArray");
  ASSERT_EQ(array.kind(), Value::Kind::Array);
  EXPECT_EQ(array.type(), kMaterialVO);
  ASSERT_EQ(array.count(), 2u);
  EXPECT_EQ(array.first().text_of("materialId"), "M1");
  EXPECT_EQ(array.first().text_of("content"), "<SB001/>");
  // The second item's prefix differs from the first's, yet both resolve to the same type.
  EXPECT_EQ(array.first().next().type(), kMaterialVO);
}

TEST(Soap, FaultsAndGarbageAreClearErrors) {
  const std::string fault = errorOf(R"(<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/">
  <soapenv:Body><soapenv:Fault><faultcode>soapenv:Server</faultcode>
  <faultstring>密码错误</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>)");
  // A SOAP Fault becomes an Error whose message carries the faultstring.
  EXPECT_NE(fault.find("密码错误"), std::string::npos) << fault;
  EXPECT_FALSE(errorOf("<html><body>502 Bad Gateway</body></html>").empty());
  EXPECT_FALSE(errorOf("not xml at all").empty());
  EXPECT_FALSE(errorOf("").empty());
  // a refers to b and b refers back to a, a cycle that must be refused instead of followed.
  const std::string loop = errorOf(R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body>
    <r><v href="#a"/></r><m id="a"><x href="#b"/></m><m id="b"><y href="#a"/></m></e:Body></e:Envelope>)");
  EXPECT_NE(loop.find("循环"), std::string::npos) << loop;
  // A reference to a missing id gives an error naming that id.
  const std::string dangling = errorOf(R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body>
    <r><v href="#nowhere"/></r></e:Body></e:Envelope>)");
  EXPECT_NE(dangling.find("nowhere"), std::string::npos);
}

TEST(Soap, AReferencedElementIsDecodedOnceAndShared) {
  // Ten levels of double references: 1,024 leaves if copied, eleven values shared.
  const Reply decoded = decodeReturn(test::fanOutReply(10));
  Reply::Item level = decoded.value();
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(level.count(), 2u);
    // same() compares identity: both items at each level are one decoded value.
    EXPECT_TRUE(level.first().same(level.first().next())) << "level " << i;
    level = level.first();
  }
  EXPECT_EQ(level.text_of("v"), "leaf");
}

TEST(Soap, ChainsAndFanOutsBeyondTheBoundsAreRefusedWithAClearMessage) {
  // A chain as deep as a real reply could ever be decodes.
  const Reply shallow = decodeReturn(test::chainReply(100));
  Reply::Item end = shallow.value();
  while (const Reply::Item next = end.field("next")) end = next;
  EXPECT_EQ(end.text_of("v"), "end");

  // Ten thousand references in a chain (about 0.5 MB) once overflowed the stack.
  const std::string chain = test::chainReply(10000);
  EXPECT_GT(chain.size(), 400'000u);
  // A chain this deep is refused with the 256-level limit in its message.
  EXPECT_NE(errorOf(chain).find("嵌套超过 256 层"), std::string::npos) << errorOf(chain);
  // Twenty-four levels of double references (under 2 KB) once took gigabytes.
  const std::string fanOut = test::fanOutReply(24);
  EXPECT_LT(fanOut.size(), 2500u);
  // Copied out, 24 levels of doubling would make 2^24, that is 16,777,216, leaves, so the reply is
  // refused for its expanded size despite its small text.
  EXPECT_NE(errorOf(fanOut).find("展开后过大"), std::string::npos) << errorOf(fanOut);
  // A repeated reference to one element is no cycle.
  EXPECT_EQ(errorOf(R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body>
    <r><v href="#a"/></r><m id="a"><x href="#b"/><y href="#b"/></m><m id="b"><z>1</z></m></e:Body></e:Envelope>)"),
            "");
}

// A text larger than libxml2's default limit on a text node (10 MB) is read
// whole, and so is everything after it; a reply that ends early is said to be
// incomplete, wherever it ends, never a reference that cannot be found.
TEST(Soap, LargeTextsDecodeWholeAndAReplyCutShortIsSaidToBeIncomplete) {
  // 12 << 20 is 12 MiB of x, above that 10 MB limit.
  const std::string large = "<ZD_LvyCustomTerms>" + std::string(12 << 20, 'x') + "</ZD_LvyCustomTerms>";
  const std::string reply = test::getReply({large, "<ZD_TaxItems/>"});
  {
    const Reply decoded = decodeReturn(reply);
    const Reply::Item items = decoded.value().field("actionForm").field("materialVOArray");
    ASSERT_EQ(items.count(), 2u);
    EXPECT_EQ(items.first().text_of("content"), large);
    EXPECT_EQ(items.first().next().text_of("content"), "<ZD_TaxItems/>");
  }
  // Cut points: 6 MiB into the large text, at the start of the element with id3, and 20 bytes
  // before the end.
  const size_t inLarge = reply.find("xxxx") + (6 << 20);
  for (size_t cut : {inLarge, reply.find("<multiRef id=\"id3\""), reply.size() - 20}) {
    const std::string error = errorOf(reply.substr(0, cut));
    EXPECT_TRUE(error.starts_with("服务器的应答不完整或无法解析（第 ")) << cut << ": " << error;
    // A cut must never surface as a reference that cannot be found, even where the cut drops a
    // referenced element.
    EXPECT_EQ(error.find("找不到"), std::string::npos) << error;
  }
  // Bytes that are no UTF-8 in the middle of a value: incomplete too, with the line.
  std::string garbled = reply;
  // Replaces M1 with two bytes that are invalid in UTF-8; the error names the line, 7 in
  // getReply's layout.
  garbled.replace(reply.find("M1"), 2, "\xFF\xFE");
  const std::string error = errorOf(garbled);
  EXPECT_TRUE(error.starts_with("服务器的应答不完整或无法解析（第 7 行，")) << error;
}

// The room a reply's items take once read into objects counts against the
// reply's size: many small items that would take far more than the reply are
// refused, as many items of the size a server writes them decode.
TEST(Soap, ItemsCountAgainstTheReplysSize) {
  // Wraps count copies of one item in a single array inside a MaterialForm.
  auto arrayReply = [](size_t count, const std::string& item) {
    std::string items;
    for (size_t i = 0; i < count; ++i) items += item;
    return test::craftedEnvelope(
        "<multiRef id=\"id0\" xsi:type=\"ns2:MaterialForm\" xmlns:ns2=\"urn:WSAgent\">"
        "<materialVOArray xsi:type=\"soapenc:Array\" xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
        items + "</materialVOArray></multiRef>");
  };
  std::string full = "<item xsi:type=\"ns2:MaterialVO\">";
  for (const char* name : {"materialId", "dataClassCode", "materialTypeCode", "materialTypeName", "fileName",
                           "taxTermBegin", "taxTermEnd", "taxFinal", "taxStutasCode", "taxStutasName", "userId",
                           "bankCode", "bankAccount", "declareDate", "occurTime", "version", "content", "status"})
    full += "<" + std::string(name) + " xsi:type=\"xsd:string\">1</" + name + ">";
  full += "</item>";
  // 20,000 full items of eighteen fields decode, while the same number of one-field items is
  // refused, since their objects take far more room than their text.
  const size_t count = 20000;
  const Reply decoded = decodeReturn(arrayReply(count, full));
  EXPECT_EQ(decoded.value().field("materialVOArray").count(), count);
  EXPECT_EQ(errorOf(arrayReply(count, "<item xsi:type=\"ns2:MaterialVO\"><v>1</v></item>")),
            "服务器的应答中的数据项过多，超出了可以处理的上限，已拒绝。");
  // 400,000 empty items are refused with the same message.
  EXPECT_EQ(errorOf(arrayReply(count * 20, "<i/>")), "服务器的应答中的数据项过多，超出了可以处理的上限，已拒绝。");
}

}  // namespace quill::soap
