#pragma once
// A small SOAP 1.1 codec (RPC style, SOAP encoding) over libxml2: values as a
// tree, a request envelope for one operation, and a reader that accepts what
// SOAP-encoding servers send: multiRef elements referenced by href="#id",
// xsi:type on any element (resolved by namespace URI, not by prefix), arrays
// with soapenc:arrayType, nil values and fields in any order.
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

// One SOAP-encoded value.
struct Value {
  enum class Kind { Nil, Simple, Struct, Array };
  Kind kind = Kind::Nil;
  TypeName type;             // simple: xsd type; struct: its type; array: the element type
  std::string text;          // simple
  std::vector<std::pair<std::string, Value>> fields;  // struct, in order
  std::vector<Value> items;  // array

  static Value nil() { return {}; }
  static Value string(std::string text);
  static Value boolean(bool v);
  static Value integer(long long v, std::string_view xsdType = "int");
  static Value structure(TypeName type);
  static Value array(TypeName elementType);

  Value& add(std::string name, Value v);  // appends a struct field; returns the value added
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

// The return value of an RPC response (the first child of the response
// element), with references resolved. Throws quill::Error with the fault
// string for a SOAP fault, and for a reply that is not a SOAP message.
Value decodeReturn(std::string_view responseXml);

}  // namespace quill::soap
