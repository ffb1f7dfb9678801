#pragma once
// A small SOAP 1.1 codec (RPC style, SOAP encoding) over libxml2: values as a
// tree, a request envelope for one operation, and a reader that accepts what
// SOAP-encoding servers send: multiRef elements referenced by href="#id",
// xsi:type on any element (resolved by namespace URI, not by prefix), arrays
// with soapenc:arrayType, nil values and fields in any order.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// elements and references, and the text the tree would hold if every shared
// value were copied out (which is what a caller that copies does).
inline constexpr int kMaxNesting = 256;
inline constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{1} << 30;

// The return value of an RPC response (the first child of the response
// element), with references resolved: each referenced element is decoded once
// and shared by every reference to it, without recursion beyond kMaxNesting.
// Throws quill::Error with the fault string for a SOAP fault, and for a reply
// that is not a SOAP message, has a dangling or circular reference, or is
// nested or fanned out beyond the bounds above.
Value decodeReturn(std::string_view responseXml);

}  // namespace quill::soap
