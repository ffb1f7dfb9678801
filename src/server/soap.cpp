#include "server/soap.h"

#include <map>
#include <set>

#include "base/error.h"
#include "store/xml.h"

namespace quill::soap {

TypeName xsd(std::string_view name) { return {kXsdNs, std::string(name)}; }

Value Value::string(std::string t) {
  Value v;
  v.kind = Kind::Simple;
  v.type = xsd("string");
  v.text = std::move(t);
  return v;
}

Value Value::boolean(bool b) {
  Value v;
  v.kind = Kind::Simple;
  v.type = xsd("boolean");
  v.text = b ? "true" : "false";
  return v;
}

Value Value::integer(long long n, std::string_view xsdType) {
  Value v;
  v.kind = Kind::Simple;
  v.type = xsd(xsdType);
  v.text = std::to_string(n);
  return v;
}

Value Value::structure(TypeName type) {
  Value v;
  v.kind = Kind::Struct;
  v.type = std::move(type);
  return v;
}

Value Value::array(TypeName elementType) {
  Value v;
  v.kind = Kind::Array;
  v.type = std::move(elementType);
  return v;
}

Value& Value::add(std::string name, Value v) {
  fields.emplace_back(std::move(name), std::move(v));
  return fields.back().second;
}

const Value* Value::field(std::string_view name) const {
  for (const auto& [n, v] : fields)
    if (n == name) return &v;
  return nullptr;
}

std::string Value::text_of(std::string_view name) const {
  const Value* v = field(name);
  return v && v->kind == Kind::Simple ? v->text : std::string();
}

bool Value::bool_of(std::string_view name) const {
  const std::string t = text_of(name);
  return t == "true" || t == "1";
}

long long Value::int_of(std::string_view name) const {
  try {
    return std::stoll(text_of(name));
  } catch (const std::exception&) {
    return 0;
  }
}

// ---- Writing ------------------------------------------------------------------

namespace {

// Prefixes of the namespaces a request uses; new ones are declared on the envelope.
class Prefixes {
 public:
  explicit Prefixes(xml::Node envelope) : envelope_(envelope) {
    known_[kEnvelopeNs] = "soapenv";
    known_[kEncodingNs] = "soapenc";
    known_[kXsdNs] = "xsd";
    known_[kXsiNs] = "xsi";
  }
  std::string qualified(const TypeName& t) {
    auto it = known_.find(t.ns);
    if (it == known_.end()) {
      std::string prefix = "ns" + std::to_string(++count_);
      envelope_.declareNamespace(prefix, t.ns);
      it = known_.emplace(t.ns, prefix).first;
    }
    return it->second + ":" + t.name;
  }

 private:
  xml::Node envelope_;
  std::map<std::string, std::string> known_;
  int count_ = 0;
};

void write(xml::Node n, const Value& v, Prefixes& prefixes) {
  switch (v.kind) {
    case Value::Kind::Nil:
      n.setAttributeNs("nil", kXsiNs, "true");
      break;
    case Value::Kind::Simple:
      n.setAttributeNs("type", kXsiNs, prefixes.qualified(v.type));
      n.setText(v.text);
      break;
    case Value::Kind::Struct:
      n.setAttributeNs("type", kXsiNs, prefixes.qualified(v.type));
      for (const auto& [name, field] : v.fields) write(n.append(name), field, prefixes);
      break;
    case Value::Kind::Array:
      n.setAttributeNs("type", kXsiNs, "soapenc:Array");
      n.setAttributeNs("arrayType", kEncodingNs,
                       prefixes.qualified(v.type) + "[" + std::to_string(v.items.size()) + "]");
      for (const Value& item : v.items) write(n.append("item"), item, prefixes);
      break;
  }
}

}  // namespace

std::string encodeCall(std::string_view operationNs, std::string_view operation,
                       std::string_view partName, const Value& argument) {
  xml::Document doc = xml::Document::create("Envelope", "UTF-8");
  xml::Node envelope = doc.root();
  envelope.declareNamespace("soapenv", kEnvelopeNs);
  envelope.declareNamespace("soapenc", kEncodingNs);
  envelope.declareNamespace("xsd", kXsdNs);
  envelope.declareNamespace("xsi", kXsiNs);
  envelope.setNamespace(kEnvelopeNs);
  Prefixes prefixes(envelope);
  xml::Node body = envelope.append("Body");
  body.setNamespace(kEnvelopeNs);
  xml::Node call = body.append(operation);
  prefixes.qualified({std::string(operationNs), ""});
  call.setNamespace(operationNs);
  call.setAttributeNs("encodingStyle", kEnvelopeNs, kEncodingNs);
  write(call.append(partName), argument, prefixes);
  return doc.serialize();
}

// ---- Reading ------------------------------------------------------------------

namespace {

// "prefix:name" resolved at an element.
TypeName resolve(xml::Node at, const std::string& qname) {
  const size_t colon = qname.find(':');
  if (colon == std::string::npos) return {at.namespaceOf(""), qname};
  return {at.namespaceOf(qname.substr(0, colon)), qname.substr(colon + 1)};
}

class Reader {
 public:
  explicit Reader(std::map<std::string, xml::Node> ids) : ids_(std::move(ids)) {}

  Value read(xml::Node n) {
    // A reference: the value stands in the element with that id.
    if (n.hasAttribute("href")) {
      const std::string href = n.attribute("href");
      if (href.empty() || href[0] != '#') throw Error("SOAP 应答中的引用“" + href + "”无效");
      const std::string id = href.substr(1);
      auto it = ids_.find(id);
      if (it == ids_.end()) throw Error("SOAP 应答中找不到引用的元素“" + id + "”");
      if (!visiting_.insert(id).second) throw Error("SOAP 应答中的引用“" + id + "”构成循环");
      Value v = read(it->second);
      visiting_.erase(id);
      return v;
    }
    const std::string nil = n.attributeNs("nil", kXsiNs);
    if (nil == "true" || nil == "1") return Value::nil();

    const std::string xsiType = n.attributeNs("type", kXsiNs);
    TypeName type = xsiType.empty() ? TypeName{} : resolve(n, xsiType);
    const std::string arrayType = n.attributeNs("arrayType", kEncodingNs);
    if (!arrayType.empty() || (type.ns == kEncodingNs && type.name == "Array")) {
      Value array = Value::array(arrayType.empty() ? TypeName{}
                                                   : resolve(n, arrayType.substr(0, arrayType.find('['))));
      for (xml::Node item = n.firstChild(); item; item = item.nextSibling())
        array.items.push_back(read(item));
      return array;
    }
    if (n.firstChild()) {
      Value s = Value::structure(type);
      for (xml::Node f = n.firstChild(); f; f = f.nextSibling()) s.add(f.localName(), read(f));
      return s;
    }
    Value simple;
    simple.kind = Value::Kind::Simple;
    // The encoding's own simple types are the schema's.
    simple.type = type.ns == kEncodingNs ? xsd(type.name) : type.name.empty() ? xsd("string") : type;
    simple.text = n.text();
    return simple;
  }

 private:
  std::map<std::string, xml::Node> ids_;
  std::set<std::string> visiting_;
};

}  // namespace

Value decodeReturn(std::string_view responseXml) {
  xml::Document doc = xml::Document::parse(responseXml, "SOAP 应答");
  xml::Node envelope = doc.root();
  if (envelope.localName() != "Envelope" || envelope.namespaceUri() != kEnvelopeNs)
    throw Error("服务器的应答不是 SOAP 消息");
  xml::Node body;
  for (xml::Node c = envelope.firstChild(); c; c = c.nextSibling())
    if (c.localName() == "Body" && c.namespaceUri() == kEnvelopeNs) body = c;
  if (!body) throw Error("服务器的应答没有 SOAP Body");

  std::map<std::string, xml::Node> ids;
  xml::Node response;
  for (xml::Node c = body.firstChild(); c; c = c.nextSibling()) {
    if (c.localName() == "Fault" && c.namespaceUri() == kEnvelopeNs) {
      std::string text = c.childText("faultstring");
      throw Error("服务器返回错误：" + (text.empty() ? c.childText("faultcode") : text));
    }
    if (c.hasAttribute("id")) {
      ids.emplace(c.attribute("id"), c);
      continue;
    }
    if (!response) response = c;
  }
  if (!response) throw Error("服务器的应答中没有调用结果");
  xml::Node value = response.firstChild();
  if (!value) return Value::nil();
  return Reader(std::move(ids)).read(value);
}

}  // namespace quill::soap
