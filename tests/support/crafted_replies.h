#pragma once
// Hostile SOAP replies as a probe from outside crafts them: a long chain of
// multiRef references, and references that fan out (each multiRef points twice
// at the next one). Both are small on the wire.
#include <string>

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

}  // namespace quill::test
