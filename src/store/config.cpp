/*
 * Reads installation settings from an XML file, loading and parsing it again on every call. Each
 * setting sits in a section found as the last child of the root with that name. A missing section
 * gives an empty string or an empty RAgent, but a present section missing a required value throws
 * Error naming the file and the section/value path. UpdateVersionInfo writes to the file, and it
 * saves only when the version text actually changes.
 */
#include "store/config.h"

#include "base/error.h"
#include "store/xml.h"

namespace quill {

namespace {

// The last child of the root with that name; the last occurrence wins.
xml::Node lastSection(const xml::Document& doc, const char* section) {
  return doc.root().lastChild(section);
}

// A required value inside a present section: absent or empty is an error.
std::string required(const xml::Document& doc, xml::Node section, const char* section_name,
                     const char* value) {
  std::string text = section.childText(value);
  if (text.empty())
    throw Error("配置文件“" + doc.source() + "”中 " + section_name + "/" + value +
                " 缺失或为空，请检查配置文件。");
  return text;
}

std::string readValue(const std::string& file, const char* section, const char* value) {
  xml::Document doc = xml::Document::load(file);
  xml::Node node = lastSection(doc, section);
  // A missing section is not an error and gives an empty string; only a section that is present
  // but lacks the value throws.
  return node ? required(doc, node, section, value) : std::string();
}

std::string readAddress(const std::string& file, const char* section) {
  xml::Document doc = xml::Document::load(file);
  xml::Node node = lastSection(doc, section);
  if (!node) return {};
  // Both parts are required and joined unchanged: ip "host" and port "8080" give "host:8080"; an
  // empty port throws rather than giving "host:".
  return required(doc, node, section, "ip") + ":" + required(doc, node, section, "port");
}

}  // namespace

std::string ReadProductId(const std::string& file) { return readValue(file, "Product", "productId"); }

std::string ReadVersionInfo(const std::string& file) {
  return readValue(file, "Product", "versionInfo");
}

std::string ReadServerAddress(const std::string& file) { return readAddress(file, "ServerIp"); }

std::string ReadDownloadServerAddress(const std::string& file) {
  return readAddress(file, "DownloadServerIp");
}

RAgent ReadAgent(const std::string& file) {
  xml::Document doc = xml::Document::load(file);
  RAgent agent;
  // Agent values are not required, so a present section with empty elements gives empty fields,
  // and an absent section leaves every field empty.
  if (xml::Node node = lastSection(doc, "Agent")) {
    agent.Judge = node.childText("Judge");
    agent.Address = node.childText("Address");
    agent.Port = node.childText("Port");
    agent.UserName = node.childText("UserName");
    agent.PassWord = node.childText("PassWord");
  }
  return agent;
}

bool UpdateVersionInfo(const std::string& version, const std::string& file) {
  xml::Document doc = xml::Document::load(file);
  xml::Node product = lastSection(doc, "Product");
  if (!product) return false;
  xml::Node info = product.child("versionInfo");
  // An equal value returns false without saving, so the file is not rewritten at all.
  if (info && info.text() == version) return false;
  // A Product section without versionInfo gets the element appended before its text is set.
  if (!info) info = product.append("versionInfo");
  info.setText(version);
  doc.save(file);
  return true;
}

}  // namespace quill
