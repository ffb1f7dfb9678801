#include "server/soap.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/error.h"
#include "base/utf8.h"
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
// A reference whose item an ItemSink took: it is no longer part of the tree.
enum class NodeKind : std::uint8_t { Nil, Simple, Struct, Array, Reference, Taken };
// What a value takes once copied out into a string.
constexpr std::uint64_t kStringBytes = sizeof(std::string);
std::uint64_t textBytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }
// The mark of an id whose element an ItemSink took.
constexpr std::uint32_t kTakenId = std::numeric_limits<std::uint32_t>::max();
}  // namespace

// One element of the tree. A reference keeps the id it names until it is
// resolved, then the index of the value it stands for in `child`.
struct Reply::Node {
  std::string text;         // simple: its text; reference: the id until resolved
  std::uint32_t name = 0;   // index into names_
  std::uint32_t type = 0;   // index into types_
  std::uint32_t child = 0;  // first child; a resolved reference: its value
  std::uint32_t next = 0;   // next sibling
  NodeKind kind = NodeKind::Nil;
};

Reply::Reply() : nodes_(std::make_unique<std::deque<Node>>(1)), names_(1), types_(1) {}
Reply::~Reply() = default;
Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;

Reply::Item Reply::value() const { return Item(this, root_); }

std::uint32_t Reply::Item::present(const Reply* reply, std::uint32_t slot) {
  while (slot != 0 && (*reply->nodes_)[slot].kind == NodeKind::Taken) slot = (*reply->nodes_)[slot].next;
  return slot;
}

Reply::Item::Item(const Reply* reply, std::uint32_t slot) {
  if (!reply || slot == 0) return;
  reply_ = reply;
  slot_ = node_ = slot;
  const Node& n = (*reply->nodes_)[slot];
  if (n.kind == NodeKind::Reference) node_ = n.child;
}

const Reply::Node& Reply::Item::value() const { return (*reply_->nodes_)[node_]; }

Value::Kind Reply::Item::kind() const {
  if (!reply_) return Value::Kind::Nil;
  switch (value().kind) {
    case NodeKind::Simple:
      return Value::Kind::Simple;
    case NodeKind::Struct:
      return Value::Kind::Struct;
    case NodeKind::Array:
      return Value::Kind::Array;
    default:
      return Value::Kind::Nil;
  }
}

const TypeName& Reply::Item::type() const {
  static const TypeName none;
  return reply_ ? reply_->types_[value().type] : none;
}

const std::string& Reply::Item::text() const {
  static const std::string none;
  return reply_ && value().kind == NodeKind::Simple ? value().text : none;
}

const std::string& Reply::Item::name() const {
  static const std::string none;
  return reply_ ? reply_->names_[(*reply_->nodes_)[slot_].name] : none;
}

Reply::Item Reply::Item::first() const {
  if (!reply_ || (value().kind != NodeKind::Struct && value().kind != NodeKind::Array)) return {};
  return Item(reply_, present(reply_, value().child));
}

Reply::Item Reply::Item::next() const {
  return reply_ ? Item(reply_, present(reply_, (*reply_->nodes_)[slot_].next)) : Item();
}

size_t Reply::Item::count() const {
  size_t n = 0;
  for (Item i = first(); i; i = i.next()) ++n;
  return n;
}

Reply::Item Reply::Item::field(std::string_view name) const {
  for (Item i = first(); i; i = i.next())
    if (i.name() == name) return i;
  return {};
}

std::string Reply::Item::text_of(std::string_view name) const { return field(name).text(); }

bool Reply::Item::bool_of(std::string_view name) const {
  const std::string& t = field(name).text();
  return t == "true" || t == "1";
}

long long Reply::Item::int_of(std::string_view name) const {
  try {
    return std::stoll(field(name).text());
  } catch (const std::exception&) {
    return 0;
  }
}

std::uint64_t Room::limit() const { return kPeakFactor * replyBytes_ + kSmallReplyBytes; }

void Room::tooMuch() const { throw Error("服务器的应答中的数据项过多，超出了可以处理的上限，已拒绝。"); }

bool Room::fits(std::uint64_t bytes) const { return bytes <= limit() && held_ <= limit() - bytes; }

void Room::use(std::uint64_t bytes) {
  if (!fits(bytes)) tooMuch();
  held_ += bytes;
}

namespace {

// Text gathered in pieces of at most 1 MB and joined once at its end: a large
// text is never held in a buffer grown by doubling, and the result is exact.
class TextBuilder {
 public:
  void append(std::string_view s) {
    size_ += s.size();
    while (!s.empty()) {
      if (current_.size() == kPiece) pieces_.push_back(std::exchange(current_, std::string()));
      const size_t n = std::min(s.size(), kPiece - current_.size());
      if (current_.capacity() < current_.size() + n && current_.size() + n > kPiece / 2)
        current_.reserve(kPiece);
      current_.append(s.substr(0, n));
      s.remove_prefix(n);
    }
  }
  size_t size() const { return size_; }
  // The text, in a string of its own size; the builder is then empty.
  std::string take() {
    std::string out;
    out.reserve(size_);
    for (const std::string& p : pieces_) out += p;
    out += current_;
    clear();
    return out;
  }
  void clear() {
    pieces_.clear();
    // A buffer grown for a large text is given back.
    if (current_.capacity() > 64 * 1024) current_ = std::string();
    current_.clear();
    size_ = 0;
  }

 private:
  static constexpr size_t kPiece = 1 << 20;
  std::vector<std::string> pieces_;
  std::string current_;
  size_t size_ = 0;
};

std::string incomplete(const xml::ParseError& e) {
  std::string where = e.line > 0 ? "第 " + std::to_string(e.line) + " 行，" : "";
  return "服务器的应答不完整或无法解析（" + where + (e.detail.empty() ? "应答在中途结束" : e.detail) +
         "），请稍后再试。";
}

// The count an arrayType declares ("ns:T[12]"); 0 when it declares none.
std::size_t declaredCount(std::string_view arrayType) {
  const size_t open = arrayType.rfind('[');
  if (open == std::string_view::npos || !arrayType.ends_with(']')) return 0;
  std::size_t n = 0;
  for (char c : arrayType.substr(open + 1, arrayType.size() - open - 2)) {
    if (c < '0' || c > '9' || n > (std::numeric_limits<std::uint32_t>::max() - 9) / 10) return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

// Reads the reply's events into the tree. The Body's children are the
// response element, whose first child is the return value, and the elements
// with an id that references point at; anything else is passed over. The
// struct items of an array are offered to the sink as each one ends: an item
// standing in the array when its element ends, one referred to by the array
// when the element with its id ends (in the order the array names them, as
// SOAP-encoding servers write them).
class Decoder : public xml::Events, public Room {
 public:
  Decoder(Reply& reply, ItemSink* sink) : reply_(reply), nodes_(*reply.nodes_), sink_(sink) {}

  void expect(std::uint64_t bytes) { replyBytes_ = std::max(replyBytes_, bytes); }
  void fed(std::uint64_t bytes) {
    fed_ += bytes;
    replyBytes_ = std::max(replyBytes_, fed_);
  }
  void holdText(std::uint64_t bytes) { held_ += bytes; }
  void freeText(std::uint64_t bytes) { held_ -= bytes; }
  bool sawEnvelope() const { return sawEnvelope_; }

  void start(const xml::StartTag& tag) override {
    ++depth_;
    text_.clear();
    if (skipUntil_) return;
    if (depth_ == 1) {
      if (tag.localName != "Envelope" || tag.namespaceUri != kEnvelopeNs)
        throw Error("服务器的应答不是 SOAP 消息");
      sawEnvelope_ = true;
      return;
    }
    if (depth_ == 2) {
      inBody_ = tag.localName == "Body" && tag.namespaceUri == kEnvelopeNs;
      if (inBody_) sawBody_ = true;
      if (!inBody_) skipUntil_ = depth_;
      return;
    }
    if (!inBody_) return;
    if (depth_ == 3) {
      if (tag.localName == "Fault" && tag.namespaceUri == kEnvelopeNs) {
        inFault_ = true;
        return;
      }
      if (tag.hasAttribute("id")) {
        // Referred to by id: read as a value, kept under its id (the first of a repeated one).
        const std::uint32_t n = open(tag, 0);
        frames_.back().id = ids_.try_emplace(std::string(tag.attribute("id")), n).second
                                ? std::string(tag.attribute("id"))
                                : std::string();
        return;
      }
      if (!sawResponse_) {
        sawResponse_ = inResponse_ = true;
        return;
      }
      skipUntil_ = depth_;
      return;
    }
    if (inFault_) {
      if (depth_ == 4) faultTag_ = tag.localName;
      return;
    }
    if (depth_ == 4 && inResponse_) {
      if (reply_.root_ == 0) {
        reply_.root_ = open(tag, 0);
        return;
      }
      skipUntil_ = depth_;
      return;
    }
    if (frames_.empty()) return;
    Frame& parent = frames_.back();
    Reply::Node& p = nodes_[parent.node];
    if (p.kind == NodeKind::Reference || p.kind == NodeKind::Nil) {
      skipUntil_ = depth_;  // a reference or a nil value has no content
      return;
    }
    if (p.kind == NodeKind::Simple) {  // it has fields after all
      p.kind = NodeKind::Struct;
      p.type = parent.structType;
    }
    const std::uint32_t parentNode = parent.node, previous = parent.last;
    const std::uint32_t n = open(tag, previous);  // frames_ grows: `parent` is not used after this
    if (previous) nodes_[previous].next = n;
    else nodes_[parentNode].child = n;
    frames_[frames_.size() - 2].last = n;
  }

  void text(std::string_view piece) override {
    if (skipUntil_ || frames_.empty() || frames_.back().depth != depth_) {
      // A fault's words, as many as a message shows.
      if (inFault_ && depth_ == 4 && faultText_.size() < kFaultBytes) faultText_ += piece;
      return;
    }
    if (nodes_[frames_.back().node].kind != NodeKind::Simple) return;
    text_.append(piece);
    if (!fits(text_.size())) tooMuch();
  }

  void end() override {
    if (skipUntil_) {
      if (skipUntil_ == depth_) skipUntil_ = 0;
      --depth_;
      return;
    }
    if (inFault_ && depth_ == 4) faultFields_.emplace_back(std::move(faultTag_), std::exchange(faultText_, {}));
    if (!frames_.empty() && frames_.back().depth == depth_) close();
    text_.clear();
    if (depth_ == 3 && inFault_) fault();
    if (depth_ == 3) inResponse_ = false;
    --depth_;
  }

  // After the pass: what stays is the tree, its references resolved.
  void finish() {
    if (!sawBody_) throw Error("服务器的应答没有 SOAP Body");
    if (!sawResponse_) throw Error("服务器的应答中没有调用结果");
    awaited_.clear();
    if (reply_.root_ != 0) resolve(reply_.root_, 0);
  }

 private:
  struct Frame {
    std::uint32_t node;
    std::uint32_t last;        // its last child so far
    std::uint32_t previous;    // the sibling before it
    int depth;
    std::uint32_t structType;  // its type should it turn out to be a struct
    std::string id;            // of an element referred to by id
  };
  struct Memo {
    std::uint64_t expanded = 0;
    bool done = false;
  };
  static constexpr size_t kFaultChars = 2000;
  static constexpr size_t kFaultBytes = 4 * kFaultChars;
  // An array whose items are offered to the sink.
  struct Offered {
    std::size_t declared = 0;
    bool taking = true;
  };

  // Tables looked up by a view, without making a string for each element.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using Index = std::unordered_map<std::string, std::uint32_t, ViewHash, std::equal_to<>>;

  std::uint32_t intern(std::string_view text) {
    if (auto it = nameIndex_.find(text); it != nameIndex_.end()) return it->second;
    reply_.names_.emplace_back(text);
    return nameIndex_.emplace(std::string(text), static_cast<std::uint32_t>(reply_.names_.size() - 1))
        .first->second;
  }

  std::uint32_t typeIndex(std::string_view ns, std::string_view name) {
    key_.assign(ns).append(1, '\n').append(name);
    if (auto it = typeIndex_.find(key_); it != typeIndex_.end()) return it->second;
    reply_.types_.push_back({std::string(ns), std::string(name)});
    return typeIndex_.emplace(key_, static_cast<std::uint32_t>(reply_.types_.size() - 1)).first->second;
  }

  // "prefix:name" resolved at an element: its namespace URI and local name.
  static std::pair<std::string_view, std::string_view> resolveName(const xml::StartTag& tag,
                                                                   std::string_view qname) {
    const size_t colon = qname.find(':');
    if (colon == std::string_view::npos) return {tag.namespaceOf(""), qname};
    return {tag.namespaceOf(qname.substr(0, colon)), qname.substr(colon + 1)};
  }

  // A new node for an element that holds a value, and its frame.
  std::uint32_t open(const xml::StartTag& tag, std::uint32_t previous) {
    if (nodes_.size() >= kTakenId - 1) tooMuch();
    use(sizeof(Reply::Node));
    const auto n = static_cast<std::uint32_t>(nodes_.size());
    Reply::Node& node = nodes_.emplace_back();
    node.name = intern(tag.localName);
    frames_.push_back({n, 0, previous, depth_, 0, {}});
    if (tag.hasAttribute("href")) {
      const std::string_view href = tag.attribute("href");
      if (href.empty() || href[0] != '#') throw Error("SOAP 应答中的引用“" + std::string(href) + "”无效");
      node.kind = NodeKind::Reference;
      node.text = href.substr(1);
      use(textBytes(node.text));
      return n;
    }
    const std::string_view nil = tag.attribute("nil", kXsiNs);
    if (nil == "true" || nil == "1") return n;  // nil
    const std::string_view xsiType = tag.attribute("type", kXsiNs);
    const auto [ns, name] = xsiType.empty() ? std::pair<std::string_view, std::string_view>() : resolveName(tag, xsiType);
    const std::string_view arrayType = tag.attribute("arrayType", kEncodingNs);
    if (!arrayType.empty() || (ns == kEncodingNs && name == "Array")) {
      node.kind = NodeKind::Array;
      const auto [itemNs, itemName] = arrayType.empty() ? std::pair<std::string_view, std::string_view>()
                                                        : resolveName(tag, arrayType.substr(0, arrayType.find('[')));
      node.type = typeIndex(itemNs, itemName);
      if (sink_) offered_[n].declared = declaredCount(arrayType);
      return n;
    }
    // Simple until a field appears, when it becomes a struct of the type as
    // written. The encoding's own simple types are the schema's.
    node.kind = NodeKind::Simple;
    frames_.back().structType = typeIndex(ns, name);
    node.type = ns == kEncodingNs ? typeIndex(kXsdNs, name)
                : name.empty()    ? typeIndex(kXsdNs, "string")
                                  : frames_.back().structType;
    return n;
  }

  // The element of the innermost frame ends.
  void close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Reply::Node& n = nodes_[frame.node];
    if (n.kind == NodeKind::Simple) {
      n.text = text_.take();
      use(textBytes(n.text));
    }
    if (!sink_) return;
    if (!frames_.empty() && nodes_[frames_.back().node].kind == NodeKind::Array) {
      const std::uint32_t array = frames_.back().node;
      Offered& offered = offered_[array];
      if (!offered.taking) return;
      if (n.kind == NodeKind::Reference) {
        awaited_.emplace_back(array, frame.node);
      } else if (n.kind == NodeKind::Struct && awaitedIn_.count(array) == 0 && selfContained(frame.node) &&
                 sink_->take(array, Reply::Item(&reply_, frame.node), offered.declared, *this)) {
        drop(frame.node);
        if (frame.previous) nodes_[frame.previous].next = 0;
        else nodes_[array].child = 0;
        frames_.back().last = frame.previous;
        return;
      } else {
        offered.taking = false;
      }
      if (n.kind == NodeKind::Reference) awaitedIn_.insert(array);
      return;
    }
    // An element referred to by id: taken when it is the next item an array
    // awaits. Any other stops the taking, so that what is taken of each
    // array stays its first items.
    if (frames_.empty() && !frame.id.empty() && !awaited_.empty()) {
      const auto [array, reference] = awaited_.front();
      if (nodes_[reference].text != frame.id) {
        awaited_.clear();
        for (auto& entry : offered_) entry.second.taking = false;
        return;
      }
      awaited_.pop_front();
      Offered& offered = offered_[array];
      if (!offered.taking || n.kind != NodeKind::Struct || !selfContained(frame.node) ||
          !sink_->take(array, Reply::Item(&reply_, frame.node), offered.declared, *this)) {
        offered.taking = false;
        return;
      }
      drop(frame.node);
      ids_[frame.id] = kTakenId;
      nodes_[reference].kind = NodeKind::Taken;
    }
  }

  // Whether the last subtree, from `first` on, holds no reference (which is
  // resolved only once the whole reply is read).
  bool selfContained(std::uint32_t first) const {
    for (size_t i = first; i < nodes_.size(); ++i)
      if (nodes_[i].kind == NodeKind::Reference) return false;
    return true;
  }

  // Gives back the nodes of the last subtree, from `first` on.
  void drop(std::uint32_t first) {
    std::uint64_t freed = 0;
    for (size_t i = first; i < nodes_.size(); ++i) freed += sizeof(Reply::Node) + textBytes(nodes_[i].text);
    nodes_.erase(nodes_.begin() + first, nodes_.end());
    held_ -= freed;
  }

  void fault() {
    std::string text, code;
    for (const auto& [name, value] : faultFields_) {
      if (name == "faultstring" && text.empty()) text = value;
      if (name == "faultcode" && code.empty()) code = value;
    }
    throw Error("服务器返回错误：" + leftChars(text.empty() ? code : text, kFaultChars));
  }

  std::uint64_t sum(std::uint64_t a, std::uint64_t b) const {
    const std::uint64_t s = a + b;
    if (s < a || s > kMaxExpandedBytes || !fits(s)) {
      if (shared_) throw Error("SOAP 应答中的引用展开后过大，已拒绝。");
      tooMuch();
    }
    return s;
  }

  // Resolves the references under a value, checking the nesting, cycles and
  // the room its values take once copied out; returns that room.
  std::uint64_t resolve(std::uint32_t slot, int depth) {
    if (depth > kMaxNesting)
      throw Error("SOAP 应答的嵌套超过 " + std::to_string(kMaxNesting) + " 层，已拒绝。");
    Reply::Node& n = nodes_[slot];
    switch (n.kind) {
      case NodeKind::Taken:
        return 0;  // the sink holds it
      case NodeKind::Reference: {
        if (n.child == 0) {
          auto it = ids_.find(n.text);
          if (it == ids_.end()) throw Error("SOAP 应答中找不到引用的元素“" + n.text + "”");
          if (it->second == kTakenId)
            throw Error("SOAP 应答中的元素“" + n.text + "”被多处引用，无法读取，已拒绝。");
          held_ -= textBytes(n.text);
          n.child = it->second;
          std::string().swap(n.text);
        }
        const std::uint32_t target = n.child;
        if (const auto done = memos_.find(target); done != memos_.end() && done->second.done) {
          shared_ = true;
          return done->second.expanded;
        }
        if (!visiting_.insert(target).second) {
          std::string id;
          for (const auto& [k, v] : ids_)
            if (v == target) id = k;
          throw Error("SOAP 应答中的引用“" + id + "”构成循环");
        }
        const std::uint64_t e = resolve(target, depth + 1);
        visiting_.erase(target);
        memos_[target] = {e, true};
        return e;
      }
      case NodeKind::Nil:
        return kStringBytes;
      case NodeKind::Simple:
        return sum(kStringBytes, textBytes(n.text));
      case NodeKind::Struct:
      case NodeKind::Array: {
        std::uint64_t total = n.kind == NodeKind::Array ? sizeof(std::vector<int>) : 0;
        for (std::uint32_t c = n.child; c != 0; c = nodes_[c].next) total = sum(total, resolve(c, depth + 1));
        return n.kind == NodeKind::Struct ? std::max(total, kStructBytes) : total;
      }
    }
    return 0;
  }

  Reply& reply_;
  std::deque<Reply::Node>& nodes_;
  ItemSink* sink_;
  std::uint64_t fed_ = 0;
  int depth_ = 0;
  int skipUntil_ = 0;
  bool sawEnvelope_ = false, inBody_ = false, sawBody_ = false, inFault_ = false, sawResponse_ = false,
       inResponse_ = false;
  bool shared_ = false;
  std::vector<Frame> frames_;
  TextBuilder text_;
  std::string faultTag_, faultText_;
  std::vector<std::pair<std::string, std::string>> faultFields_;
  Index nameIndex_, typeIndex_, ids_;
  std::string key_;  // the key of a type being looked up
  std::unordered_map<std::uint32_t, Offered> offered_;
  std::deque<std::pair<std::uint32_t, std::uint32_t>> awaited_;  // (array, reference) in order
  std::unordered_set<std::uint32_t> awaitedIn_;                  // arrays with items awaited
  std::unordered_map<std::uint32_t, Memo> memos_;
  std::unordered_set<std::uint32_t> visiting_;
};

ReplyReader::ReplyReader(ItemSink* sink)
    : decoder_(std::make_unique<Decoder>(reply_, sink)),
      stream_(std::make_unique<xml::EventStream>("SOAP 应答", *decoder_)) {}

ReplyReader::~ReplyReader() = default;

void ReplyReader::expect(std::uint64_t bytes) { decoder_->expect(bytes); }

bool ReplyReader::sawEnvelope() const { return decoder_->sawEnvelope(); }

void ReplyReader::feed(std::string_view piece) {
  decoder_->fed(piece.size());
  try {
    stream_->feed(piece);
  } catch (const xml::ParseError& e) {
    throw Error(incomplete(e));
  }
}

Reply ReplyReader::finish() {
  try {
    stream_->finish();
  } catch (const xml::ParseError& e) {
    throw Error(incomplete(e));
  }
  decoder_->finish();
  return std::move(reply_);
}

Reply decodeReturn(std::string responseXml, ItemSink* sink) {
  ReplyReader reader(sink);
  const std::uint64_t size = responseXml.size();
  reader.expect(size);
  reader.decoder_->holdText(size);
  reader.feed(responseXml);
  std::string().swap(responseXml);
  reader.decoder_->freeText(size);
  return reader.finish();
}

}  // namespace quill::soap
