#pragma once
// Hostile SOAP replies as a probe from outside crafts them: a long chain of
// multiRef references, and references that fan out (each multiRef points twice
// at the next one). Both are small on the wire.
#include <string>
#include <vector>

namespace quill::test {

inline std::string craftedEnvelope(const std::string& multiRefs) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soapenv:Body>
<ns1:executeResponse soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns1="urn:WSAgent"><executeReturn href="#id0"/></ns1:executeResponse>
)" + multiRefs + "</soapenv:Body></soapenv:Envelope>\n";
}

// `length` multiRef elements, each referring to the next; the last holds a text.
inline std::string chainReply(int length) {
  std::string refs;
  for (int i = 0; i + 1 < length; ++i)
    refs += "<multiRef id=\"id" + std::to_string(i) + "\"><next href=\"#id" + std::to_string(i + 1) +
            "\"/></multiRef>\n";
  refs += "<multiRef id=\"id" + std::to_string(length - 1) + "\"><v>end</v></multiRef>\n";
  return craftedEnvelope(refs);
}

// `levels` multiRef elements, each referring twice to the next: 2^levels
// leaves when every reference is copied.
inline std::string fanOutReply(int levels) {
  std::string refs;
  for (int i = 0; i < levels; ++i) {
    const std::string next = "#id" + std::to_string(i + 1);
    refs += "<multiRef id=\"id" + std::to_string(i) + "\"><a href=\"" + next + "\"/><b href=\"" + next +
            "\"/></multiRef>\n";
  }
  refs += "<multiRef id=\"id" + std::to_string(levels) + "\"><v>leaf</v></multiRef>\n";
  return craftedEnvelope(refs);
}

inline std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// The answer to "get" as an Axis server writes it: the context, the form and
// each MaterialVO in a multiRef of its own, reached by href, the materials
// after the form that lists them. Each item carries its id and its content.
inline std::string getReply(const std::vector<std::string>& contents) {
  std::string items, refs;
  for (size_t i = 0; i < contents.size(); ++i) {
    const std::string id = "id" + std::to_string(i + 2);
    items += "<item href=\"#" + id + "\"/>";
    refs += "<multiRef id=\"" + id + "\" soapenc:root=\"0\" xsi:type=\"ns3:MaterialVO\" "
            "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:ns3=\"urn:WSAgent\">"
            "<materialId xsi:type=\"xsd:string\">M" + std::to_string(i) + "</materialId>"
            "<dataClassCode xsi:type=\"xsd:string\">dic</dataClassCode>"
            "<content xsi:type=\"xsd:string\">" + escaped(contents[i]) + "</content></multiRef>\n";
  }
  return craftedEnvelope(
      "<multiRef id=\"id0\" xsi:type=\"ns2:WSCommandContext\" xmlns:ns2=\"urn:WSAgent\">"
      "<actionForm href=\"#id1\"/><commandName xsi:type=\"xsd:string\">SyncDataCommand</commandName></multiRef>\n"
      "<multiRef id=\"id1\" xsi:type=\"ns2:MaterialForm\" xmlns:ns2=\"urn:WSAgent\" "
      "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<materialVOArray xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns2:MaterialVO[" +
      std::to_string(contents.size()) + "]\">" + items +
      "</materialVOArray><success xsi:type=\"xsd:boolean\">true</success></multiRef>\n" + refs);
}

}  // namespace quill::test
