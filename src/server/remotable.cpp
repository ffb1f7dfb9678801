/*
 * Converts the client's command objects to SOAP values and back. Going out, toValue builds one
 * struct per type from tables of scalar fields (element name plus member pointer), adding arrays
 * and nested objects by hand. Coming in, contextFrom reads the reply's WSCommandContext and picks
 * the action form by the struct's run-time type name. ContextReader streams a reply into a
 * soap::ReplyReader whose item sink, Objects, turns MaterialVO and ServerVO array items into
 * objects as they arrive, keyed by array and counted against the reply's room. Later, arrayOf
 * takes those objects first and then converts the struct items still in the tree.
 */
#include "server/remotable.h"

#include <algorithm>
#include <unordered_map>

namespace quill {

using soap::Value;

// Every object a reply's struct becomes fits the room the decoder counts for it.
static_assert(sizeof(MaterialVO) <= soap::kStructBytes && sizeof(ServerVO) <= soap::kStructBytes &&
              sizeof(UserVO) <= soap::kStructBytes && sizeof(WebMaterialVO) <= soap::kStructBytes);

namespace {

// Every type of the service is named in kServiceNs.
soap::TypeName typeOf(const char* name) { return {kServiceNs, name}; }

// One scalar field of a remotable type: text, Boolean or integer.
template <class T>
struct Scalar {
  // The TEXT, FLAG and NUMBER macros set one member pointer each; putScalar and getScalar choose
  // the kind by which pointer is non-null, testing text first, then flag, and otherwise using
  // number.
  const char* name;
  std::string T::*text = nullptr;
  bool T::*flag = nullptr;
  int T::*number = nullptr;
};

template <class T>
void putScalar(Value& v, const T& object, const Scalar<T>& f) {
  if (f.text)
    v.add(f.name, Value::string(object.*f.text));
  else if (f.flag)
    v.add(f.name, Value::boolean(object.*f.flag));
  else
    v.add(f.name, Value::integer(object.*f.number));
}

using Item = soap::Reply::Item;

// Reads a field into its scalar: "" for nil, false/0 when not a boolean/number.
template <class T>
void getScalar(const Item& field, T& object, const Scalar<T>& f) {
  const std::string& text = field.text();
  if (f.text) {
    object.*f.text = text;
  } else if (f.flag) {
    // Only "true" and "1" give true; any other text, including "TRUE" or an empty nil, gives
    // false.
    object.*f.flag = text == "true" || text == "1";
  } else {
    // std::stoll reads a leading number and stops at the rest, so "12ab" gives 12; text with no
    // leading number, or a number beyond long long, throws, is caught, and leaves 0. The result is
    // then narrowed to int.
    long long n = 0;
    try {
      n = std::stoll(text);
    } catch (const std::exception&) {
    }
    object.*f.number = static_cast<int>(n);
  }
}

// #n turns the member's own spelling into the element name, so renaming a member changes the name
// on the wire.
#define TEXT(T, n) Scalar<T>{#n, &T::n, nullptr, nullptr}
#define FLAG(T, n) Scalar<T>{#n, nullptr, &T::n, nullptr}
#define NUMBER(T, n) Scalar<T>{#n, nullptr, nullptr, &T::n}

// Each table's order is the order putScalar writes the elements; reading matches by name, so order
// does not matter there. heapBytes also walks this table to find the text fields.
const std::vector<Scalar<MaterialVO>> kMaterialVO = {
    FLAG(MaterialVO, flag),          TEXT(MaterialVO, materialId),     TEXT(MaterialVO, dataClassCode),
    TEXT(MaterialVO, materialTypeCode), TEXT(MaterialVO, materialTypeName), TEXT(MaterialVO, fileName),
    TEXT(MaterialVO, taxTermBegin),  TEXT(MaterialVO, taxTermEnd),     TEXT(MaterialVO, taxFinal),
    TEXT(MaterialVO, taxStutasCode), TEXT(MaterialVO, taxStutasName),  TEXT(MaterialVO, userId),
    TEXT(MaterialVO, bankCode),      TEXT(MaterialVO, bankAccount),    TEXT(MaterialVO, declareDate),
    TEXT(MaterialVO, occurTime),     TEXT(MaterialVO, version),        TEXT(MaterialVO, content),
    TEXT(MaterialVO, status)};
// MaterialForm, after its array.
const std::vector<Scalar<MaterialForm>> kMaterialForm = {
    TEXT(MaterialForm, methodName), TEXT(MaterialForm, uploadTimeBegin), TEXT(MaterialForm, uploadTimeEnd),
    TEXT(MaterialForm, userId),     TEXT(MaterialForm, dataClassCode),  FLAG(MaterialForm, success),
    TEXT(MaterialForm, password)};
// InfomationVO, after its array.
const std::vector<Scalar<InfomationVO>> kInfomationVO = {
    TEXT(InfomationVO, dealMsg),   TEXT(InfomationVO, result),   FLAG(InfomationVO, success),
    TEXT(InfomationVO, transType), TEXT(InfomationVO, password), TEXT(InfomationVO, userId)};
// The user and server objects have only scalar fields, so these tables alone write and read them.
const std::vector<Scalar<UserVO>> kUserVO = {TEXT(UserVO, userId),   TEXT(UserVO, password),
                                             TEXT(UserVO, newPwd),   FLAG(UserVO, success),
                                             TEXT(UserVO, returnMsg), TEXT(UserVO, action)};
const std::vector<Scalar<ServerVO>> kServerVO = {TEXT(ServerVO, serverAddress), TEXT(ServerVO, serverPort),
                                                 TEXT(ServerVO, serverStatus)};
// PVSVO, before its server list.
const std::vector<Scalar<PVSVO>> kPVSVO = {
    TEXT(PVSVO, currentVersion), NUMBER(PVSVO, fileSize),    FLAG(PVSVO, needUpdate),
    TEXT(PVSVO, objectStatus),   TEXT(PVSVO, path),          TEXT(PVSVO, productDesc),
    TEXT(PVSVO, productId),      TEXT(PVSVO, productName),   TEXT(PVSVO, productStatus),
    TEXT(PVSVO, releaseDate)};
const std::vector<Scalar<WebMaterialVO>> kWebMaterialVO = {
    TEXT(WebMaterialVO, data), TEXT(WebMaterialVO, errorMessage), FLAG(WebMaterialVO, result)};

#undef TEXT
#undef FLAG
#undef NUMBER

template <class T>
Value scalars(const char* type, const T& object, const std::vector<Scalar<T>>& fields) {
  // Writes the fields in table order under the service type name.
  Value v = Value::structure(typeOf(type));
  for (const auto& f : fields) putScalar(v, object, f);
  return v;
}

// An object from a struct's fields in one pass; where a name repeats, its
// first field counts, as a lookup by name finds it.
template <class T>
T fromScalars(const Item& v, const std::vector<Scalar<T>>& fields) {
  // A field the reply lacks keeps T's default value.
  T object;
  std::vector<bool> seen(fields.size());
  for (Item f = v.first(); f; f = f.next()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      // The seen flags let only the first element of a name set a field: with two "userId"
      // elements, the first one's text is kept. Each element is compared with every unseen entry,
      // so the cost is elements times fields.
      if (seen[i] || f.name() != fields[i].name) continue;
      seen[i] = true;
      getScalar(f, object, fields[i]);
      break;
    }
  }
  return object;
}

Value toValue(const MaterialVO& m) { return scalars("MaterialVO", m, kMaterialVO); }

Value toValue(const MaterialForm& f) {
  Value v = Value::structure(typeOf("MaterialForm"));
  // The array goes before the scalars, as the table's comment says.
  Value& array = v.add("materialVOArray", Value::array(typeOf("MaterialVO")));
  for (const MaterialVO& m : f.materialVOArray) array.push(toValue(m));
  for (const auto& s : kMaterialForm) putScalar(v, f, s);
  return v;
}

Value toValue(const InfomationVO& i) {
  Value v = Value::structure(typeOf("InfomationVO"));
  // dataArray items are typed xsd:string, not as service types.
  Value& array = v.add("dataArray", Value::array(soap::xsd("string")));
  for (const std::string& d : i.dataArray) array.push(Value::string(d));
  for (const auto& s : kInfomationVO) putScalar(v, i, s);
  return v;
}

Value toValue(const UserVO& u) { return scalars("UserVO", u, kUserVO); }

Value toValue(const PVSVO& p) {
  Value v = scalars("PVSVO", p, kPVSVO);
  // The server list is an anyType array whose items are ServerVO structs, written after the
  // scalars.
  Value& list = v.add("serverList", Value::array(soap::xsd("anyType")));
  for (const ServerVO& s : p.serverList) list.push(scalars("ServerVO", s, kServerVO));
  return v;
}

Value toValue(const UpSeForm& u) {
  Value v = Value::structure(typeOf("UpSeForm"));
  v.add("action", Value::string(u.action));
  v.add("errorCode", Value::string(u.errorCode));
  v.add("errorDesc", Value::string(u.errorDesc));
  v.add("productId", Value::string(u.productId));
  // A PVSVO that is absent is written as nil.
  v.add("pvsVo", u.pvsVo ? toValue(*u.pvsVo) : Value::nil());
  v.add("versionInfo", Value::string(u.versionInfo));
  return v;
}

Value toValue(const WebMaterialVO& w) { return scalars("WebMaterialVO", w, kWebMaterialVO); }

MaterialVO materialFrom(const Item& v) { return fromScalars(v, kMaterialVO); }

// What a string takes beyond its own size.
std::uint64_t heapBytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

std::uint64_t heapBytes(const MaterialVO& m) {
  std::uint64_t n = 0;
  // Only the text fields own heap memory; flags and numbers are already inside sizeof.
  for (const auto& f : kMaterialVO)
    if (f.text) n += heapBytes(m.*f.text);
  return n;
}

std::uint64_t heapBytes(const ServerVO& v) {
  return heapBytes(v.serverAddress) + heapBytes(v.serverPort) + heapBytes(v.serverStatus);
}

}  // namespace

// The objects the items of a reply's arrays become while it is read, by the
// key of their array. Their room is counted with the reply's.
class ContextReader::Objects : public soap::ItemSink {
 public:
  // Any other type returns false and is not kept here; those items are read from the tree later.
  bool take(std::uint32_t array, const Item& item, std::size_t declared, soap::Room& room) override {
    const std::string& type = item.type().name;
    if (type == "MaterialVO") return keep(materials_[array], materialFrom(item), declared, room);
    if (type == "ServerVO") return keep(servers_[array], fromScalars(item, kServerVO), declared, room);
    return false;
  }

  // The items taken of an array; then given up.
  template <class T>
  std::vector<T> taken(std::uint32_t array);

 private:
  // The vector is made as large as its array declares at the first item, so
  // that it never grows by copying itself (a copy would hold the objects
  // twice). The room is taken as the items come: the pages of a reservation
  // are used only once they are filled. A count no reply could fill is not
  // reserved.
  template <class T>
  static bool keep(std::vector<T>& into, T object, std::size_t declared, soap::Room& room) {
    // A declared count is reserved only when count times sizeof(T) fits within kPeakFactor times
    // the largest text; a larger count grows the vector as items come.
    constexpr std::uint64_t kMaxReserved = soap::kPeakFactor * xml::kMaxTextBytes;
    if (into.empty() && declared > 0 && declared <= kMaxReserved / sizeof(T)) into.reserve(declared);
    room.use(sizeof(T) + heapBytes(object));
    into.push_back(std::move(object));
    return true;
  }

  // Keyed by array key, so two arrays of the same type never mix their items.
  std::unordered_map<std::uint32_t, std::vector<MaterialVO>> materials_;
  std::unordered_map<std::uint32_t, std::vector<ServerVO>> servers_;

  template <class T>
  std::unordered_map<std::uint32_t, std::vector<T>>& store();
};

template <>
std::unordered_map<std::uint32_t, std::vector<MaterialVO>>& ContextReader::Objects::store<MaterialVO>() {
  return materials_;
}
template <>
std::unordered_map<std::uint32_t, std::vector<ServerVO>>& ContextReader::Objects::store<ServerVO>() {
  return servers_;
}

template <class T>
std::vector<T> ContextReader::Objects::taken(std::uint32_t array) {
  // Moves the kept items out and erases the entry, so a second call for the same array returns an
  // empty vector.
  auto& kept = store<T>();
  auto it = kept.find(array);
  if (it == kept.end()) return {};
  std::vector<T> out = std::move(it->second);
  kept.erase(it);
  return out;
}

namespace {

using Objects = ContextReader::Objects;

// An array's objects: those taken while the reply was read, then the items
// left in the tree.
template <class T, class Make>
std::vector<T> arrayOf(const Item& array, Objects& objects, Make make) {
  // Streamed objects come first, then the struct items of the tree; nil and other non-struct items
  // are skipped.
  std::vector<T> out = objects.taken<T>(array.key());
  out.reserve(out.size() + array.count());
  for (Item item = array.first(); item; item = item.next())
    if (item.kind() == Value::Kind::Struct) out.push_back(make(item));
  return out;
}

MaterialForm materialFormFrom(const Item& v, Objects& objects) {
  MaterialForm f = fromScalars(v, kMaterialForm);
  // With no materialVOArray element, the form's array stays empty.
  if (const Item array = v.field("materialVOArray"))
    f.materialVOArray = arrayOf<MaterialVO>(array, objects, materialFrom);
  return f;
}

InfomationVO infomationFrom(const Item& v) {
  InfomationVO i = fromScalars(v, kInfomationVO);
  if (const Item array = v.field("dataArray"))
    for (Item item = array.first(); item; item = item.next()) i.dataArray.push_back(item.text());
  return i;
}

PVSVO pvsFrom(const Item& v, Objects& objects) {
  // The scalars are read first; the server list is read next, from streamed objects and the tree.
  PVSVO p = fromScalars(v, kPVSVO);
  if (const Item list = v.field("serverList"))
    p.serverList = arrayOf<ServerVO>(list, objects, [](const Item& i) { return fromScalars(i, kServerVO); });
  return p;
}

UpSeForm upSeFrom(const Item& v, Objects& objects) {
  UpSeForm u;
  u.action = v.text_of("action");
  u.errorCode = v.text_of("errorCode");
  u.errorDesc = v.text_of("errorDesc");
  u.productId = v.text_of("productId");
  // A pvsVo that is nil or not a struct leaves pvsVo empty.
  if (const Item p = v.field("pvsVo"); p.kind() == Value::Kind::Struct) u.pvsVo = pvsFrom(p, objects);
  u.versionInfo = v.text_of("versionInfo");
  return u;
}

WSCommandContext contextFrom(const soap::Reply& reply, Objects& objects) {
  const Item v = reply.value();
  WSCommandContext c;
  c.commandName = v.text_of("commandName");
  c.event = v.text_of("event");
  // executeTime is kept at the width int_of returns; target is narrowed to int.
  c.executeTime = v.int_of("executeTime");
  c.target = static_cast<int>(v.int_of("target"));
  c.txDsName = v.text_of("txDsName");
  c.usertrans = v.bool_of("usertrans");
  // The action form is read by its run-time type.
  if (const Item form = v.field("actionForm"); form.kind() == Value::Kind::Struct) {
    // A type outside these five leaves actionForm default-constructed, with no error.
    const std::string& type = form.type().name;
    if (type == "MaterialForm")
      c.actionForm = materialFormFrom(form, objects);
    else if (type == "InfomationVO")
      c.actionForm = infomationFrom(form);
    else if (type == "UserVO")
      c.actionForm = fromScalars(form, kUserVO);
    else if (type == "UpSeForm")
      c.actionForm = upSeFrom(form, objects);
    else if (type == "WebMaterialVO")
      c.actionForm = fromScalars(form, kWebMaterialVO);
  }
  return c;
}

}  // namespace

Value toValue(const WSCommandContext& c) {
  Value v = Value::structure(typeOf("WSCommandContext"));
  v.add("actionForm", std::visit(
                          [](const auto& form) -> Value {
                            // An empty action form is sent as nil.
                            if constexpr (std::is_same_v<std::decay_t<decltype(form)>, std::monostate>)
                              return Value::nil();
                            else
                              return toValue(form);
                          },
                          c.actionForm));
  v.add("commandName", Value::string(c.commandName));
  v.add("event", Value::string(c.event));
  // executeTime is typed xsd long so that the width of the value is declared on the wire.
  v.add("executeTime", Value::integer(c.executeTime, "long"));
  v.add("target", Value::integer(c.target));
  v.add("txDsName", Value::string(c.txDsName));
  v.add("usertrans", Value::boolean(c.usertrans));
  return v;
}

// The reader is given objects_ as its item sink, so array items become objects while the reply is
// still being fed.
ContextReader::ContextReader()
    : objects_(std::make_unique<Objects>()), reader_(std::make_unique<soap::ReplyReader>(objects_.get())) {}

ContextReader::~ContextReader() = default;

void ContextReader::expect(std::uint64_t bytes) { reader_->expect(bytes); }

void ContextReader::feed(std::string_view piece) { reader_->feed(piece); }

bool ContextReader::sawEnvelope() const { return reader_->sawEnvelope(); }

// Called after the whole reply has been fed. The objects kept for each array are moved into the
// context, so each array's objects are handed out once.
WSCommandContext ContextReader::finish() {
  const soap::Reply reply = reader_->finish();
  return contextFrom(reply, *objects_);
}

// Decodes a reply held whole in memory at once, using a local Objects that lives only for this
// call.
WSCommandContext contextFromReply(std::string replyXml) {
  Objects objects;
  const soap::Reply reply = soap::decodeReturn(std::move(replyXml), &objects);
  return contextFrom(reply, objects);
}

}  // namespace quill
