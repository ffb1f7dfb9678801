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
  auto added = std::make_shared<Value>(std::move(v));
  Value& result = *added;
  fields.push_back({std::move(name), std::move(added)});
  return result;
}

Value& Value::push(Value v) {
  auto added = std::make_shared<Value>(std::move(v));
  Value& result = *added;
  items.push_back(std::move(added));
  return result;
}

const Value* Value::field(std::string_view name) const {
  for (const auto& [n, v] : fields)
    if (n == name) return v.get();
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
      for (const auto& [name, field] : v.fields) write(n.append(name), *field, prefixes);
      break;
    case Value::Kind::Array:
      n.setAttributeNs("type", kXsiNs, "soapenc:Array");
      n.setAttributeNs("arrayType", kEncodingNs,
                       prefixes.qualified(v.type) + "[" + std::to_string(v.items.size()) + "]");
      for (const ValuePtr& item : v.items) write(n.append("item"), *item, prefixes);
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

// Reads a value tree. Each referenced element is decoded once, on its first
// reference, and shared by the later ones, so a reply whose references fan out
// costs no more than its size. Nesting (elements and references together) is
// bounded, and so is the size the tree would have if copied out.
class Reader {
 public:
  explicit Reader(std::map<std::string, xml::Node> ids) : ids_(std::move(ids)) {}

  Value root(xml::Node n) { return *read(n, 0).value; }

 private:
  struct Decoded {
    ValuePtr value;
    std::uint64_t expanded = 0;  // bytes of the tree with every shared value copied
  };

  static std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    if (s < a || s > kMaxExpandedBytes) throw Error("SOAP 应答中的引用展开后过大，已拒绝。");
    return s;
  }

  Decoded read(xml::Node n, int depth) {
    if (depth > kMaxNesting)
      throw Error("SOAP 应答的嵌套超过 " + std::to_string(kMaxNesting) + " 层，已拒绝。");
    // A reference: the value stands in the element with that id.
    if (n.hasAttribute("href")) {
      const std::string href = n.attribute("href");
      if (href.empty() || href[0] != '#') throw Error("SOAP 应答中的引用“" + href + "”无效");
      const std::string id = href.substr(1);
      if (auto done = decoded_.find(id); done != decoded_.end()) return done->second;
      auto it = ids_.find(id);
      if (it == ids_.end()) throw Error("SOAP 应答中找不到引用的元素“" + id + "”");
      if (!visiting_.insert(id).second) throw Error("SOAP 应答中的引用“" + id + "”构成循环");
      Decoded d = read(it->second, depth + 1);
      visiting_.erase(id);
      decoded_.emplace(id, d);
      return d;
    }
    Value v;
    std::uint64_t expanded = sizeof(Value);
    const std::string nil = n.attributeNs("nil", kXsiNs);
    if (nil == "true" || nil == "1") return {std::make_shared<const Value>(), expanded};

    const std::string xsiType = n.attributeNs("type", kXsiNs);
    TypeName type = xsiType.empty() ? TypeName{} : resolve(n, xsiType);
    const std::string arrayType = n.attributeNs("arrayType", kEncodingNs);
    if (!arrayType.empty() || (type.ns == kEncodingNs && type.name == "Array")) {
      v = Value::array(arrayType.empty() ? TypeName{}
                                         : resolve(n, arrayType.substr(0, arrayType.find('['))));
      for (xml::Node item = n.firstChild(); item; item = item.nextSibling()) {
        Decoded d = read(item, depth + 1);
        expanded = sum(expanded, d.expanded);
        v.items.push_back(std::move(d.value));
      }
    } else if (n.firstChild()) {
      v = Value::structure(type);
      for (xml::Node f = n.firstChild(); f; f = f.nextSibling()) {
        Decoded d = read(f, depth + 1);
        expanded = sum(expanded, d.expanded + f.localName().size());
        v.fields.push_back({f.localName(), std::move(d.value)});
      }
    } else {
      v.kind = Value::Kind::Simple;
      // The encoding's own simple types are the schema's.
      v.type = type.ns == kEncodingNs ? xsd(type.name) : type.name.empty() ? xsd("string") : type;
      v.text = n.text();
      expanded = sum(expanded, v.text.size());
    }
    return {std::make_shared<const Value>(std::move(v)), expanded};
  }

  std::map<std::string, xml::Node> ids_;
  std::set<std::string> visiting_;
  std::map<std::string, Decoded> decoded_;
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
  return Reader(std::move(ids)).root(value);
}

}  // namespace quill::soap
