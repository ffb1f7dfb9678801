#pragma once
// A small SOAP 1.1 codec (RPC style, SOAP encoding) over libxml2: values as a
// tree, a request envelope for one operation, and a reader that accepts what
// SOAP-encoding servers send: multiRef elements referenced by href="#id",
// xsi:type on any element (resolved by namespace URI, not by prefix), arrays
// with soapenc:arrayType, nil values and fields in any order.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/xml.h"

namespace quill::soap {

inline constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kXsdNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

// A qualified type name.
struct TypeName {
  std::string ns;
  std::string name;
  friend bool operator==(const TypeName&, const TypeName&) = default;
};

// Simple types by their XML Schema names.
TypeName xsd(std::string_view name);

struct Value;
// Values are shared rather than copied: a multiRef element that several
// references point at is one object, decoded once.
using ValuePtr = std::shared_ptr<const Value>;

// A field of a struct value.
struct Field {
  std::string name;
  ValuePtr value;
};

// One SOAP-encoded value.
struct Value {
  enum class Kind { Nil, Simple, Struct, Array };
  Kind kind = Kind::Nil;
  TypeName type;             // simple: xsd type; struct: its type; array: the element type
  std::string text;          // simple
  std::vector<Field> fields;     // struct, in order
  std::vector<ValuePtr> items;   // array

  static Value nil() { return {}; }
  static Value string(std::string text);
  static Value boolean(bool v);
  static Value integer(long long v, std::string_view xsdType = "int");
  static Value structure(TypeName type);
  static Value array(TypeName elementType);

  // Append a struct field or an array item and return the value added, for
  // filling in while the tree is built (before it is copied or shared).
  Value& add(std::string name, Value v);
  Value& push(Value v);
  // A field by name; nullptr when absent.
  const Value* field(std::string_view name) const;
  // Field texts: "" for nil or absent; false/0 when not a boolean/number.
  std::string text_of(std::string_view name) const;
  bool bool_of(std::string_view name) const;
  long long int_of(std::string_view name) const;
};

// The request envelope of an RPC call: <ns:operation><part xsi:type=...>...</part></ns:operation>,
// UTF-8. Struct fields are written in their order, arrays as soapenc:Array
// with an arrayType of their element type.
std::string encodeCall(std::string_view operationNs, std::string_view operation,
                       std::string_view partName, const Value& argument);

// Bounds of a reply's value tree, far above any real reply: the nesting of
// elements and references, and the room its values take once copied out
// (every shared value copied, each struct at least kStructBytes), which is
// what a caller that reads them into objects takes.
inline constexpr int kMaxNesting = 256;
inline constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{1} << 30;
// The room a struct value takes once copied out: the largest object a struct
// of a reply becomes.
inline constexpr std::uint64_t kStructBytes = 640;
// Decoding a reply (the text it holds, its tree and the objects its items
// become) takes at most kPeakFactor times the reply's size, beyond
// kSmallReplyBytes that any reply may take. A reply whose items would need
// more is refused.
inline constexpr std::uint64_t kPeakFactor = 3;
inline constexpr std::uint64_t kSmallReplyBytes = std::uint64_t{4} << 20;

class Decoder;

// A decoded reply: the return value of an RPC response (the first child of the
// response element) in a compact tree. A reference (href="#id") stands for the
// element with that id; an element referred to several times is one value,
// shared. Array items that an ItemSink took while the reply was read are not
// in it.
class Reply {
  struct Node;

 public:
  Reply();
  ~Reply();
  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;

  // A value of the reply; valid while the reply lives. An empty item (an
  // absent field) is false and reads as nil.
  class Item {
   public:
    Item() = default;
    explicit operator bool() const { return reply_ != nullptr; }
    Value::Kind kind() const;
    // Simple: its xsd type; struct: its type; array: the element type.
    const TypeName& type() const;
    // The text of a simple value; "" for any other.
    const std::string& text() const;
    // The name of the element the value stands in (a field's name).
    const std::string& name() const;
    // Struct fields and array items left in the tree, in order: the first,
    // and the one after this.
    Item first() const;
    Item next() const;
    size_t count() const;
    // A field by name; empty when absent.
    Item field(std::string_view name) const;
    // Field texts: "" for nil or absent; false/0 when not a boolean/number.
    std::string text_of(std::string_view name) const;
    bool bool_of(std::string_view name) const;
    long long int_of(std::string_view name) const;
    // The value's identity in its reply: two items with one key are the same
    // value (one element referred to twice); an array's key is what an
    // ItemSink was given for it.
    std::uint32_t key() const { return node_; }
    bool same(const Item& other) const { return reply_ == other.reply_ && node_ == other.node_; }

   private:
    friend class Reply;
    friend class Decoder;
    Item(const Reply* reply, std::uint32_t slot);
    static std::uint32_t present(const Reply* reply, std::uint32_t slot);  // skips taken items
    const Node& value() const;
    const Reply* reply_ = nullptr;
    std::uint32_t slot_ = 0;  // the element in place (perhaps a reference)
    std::uint32_t node_ = 0;  // the value it stands for
  };

  // The return value; nil when the response element is empty.
  Item value() const;

 private:
  friend class Decoder;
  std::unique_ptr<std::deque<Node>> nodes_;
  std::vector<std::string> names_;
  std::vector<TypeName> types_;
  std::uint32_t root_ = 0;
};

// The room a reply's decoding takes, against the bound above: its text while
// it is held, its tree, and the objects that an ItemSink makes of its items.
class Room {
 public:
  // Takes `bytes` more; throws quill::Error when they would pass the bound.
  void use(std::uint64_t bytes);
  // Whether `bytes` more would fit now.
  bool fits(std::uint64_t bytes) const;

 protected:
  std::uint64_t limit() const;
  [[noreturn]] void tooMuch() const;
  std::uint64_t held_ = 0;
  std::uint64_t replyBytes_ = 0;  // read so far, or announced when more
};

// Takes the struct items of a reply's arrays as they are read, into objects
// of its own, so that a large reply is held neither as text nor as a tree
// beside them. The items taken of an array are its first ones; an item
// declined stays in the tree, and so do all that follow it in that array.
class ItemSink {
 public:
  virtual ~ItemSink() = default;
  // The next item of `array` (its Item::key), which declares `declared`
  // items (0 when it does not say). The sink uses `room` for what it keeps.
  virtual bool take(std::uint32_t array, const Reply::Item& item, std::size_t declared, Room& room) = 0;
};

// Decodes a reply in one pass as it arrives, without a tree of the whole
// document and without keeping the text. Each referenced element is read once
// and shared by every reference to it; nesting and room are bounded as above.
// feed and finish throw quill::Error with the fault string for a SOAP fault;
// for a reply that is not a SOAP message, that is malformed or ends early
// ("服务器的应答不完整或无法解析…"), has a dangling or circular reference, or is
// nested, fanned out or crowded with items beyond the bounds.
class ReplyReader {
 public:
  explicit ReplyReader(ItemSink* sink = nullptr);
  ~ReplyReader();
  // The reply's size when it is announced before it arrives.
  void expect(std::uint64_t bytes);
  void feed(std::string_view piece);
  Reply finish();
  // Whether the reply's root element is a SOAP envelope (an error page is not).
  bool sawEnvelope() const;

 private:
  friend Reply decodeReturn(std::string, ItemSink*);
  Reply reply_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<xml::EventStream> stream_;
};

// A whole reply text through a ReplyReader; the text is freed once it is read.
Reply decodeReturn(std::string responseXml, ItemSink* sink = nullptr);

}  // namespace quill::soap
