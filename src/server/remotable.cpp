#include "server/remotable.h"

namespace quill {

using soap::Value;

namespace {

soap::TypeName typeOf(const char* name) { return {kServiceNs, name}; }

// One scalar field of a remotable type: text, Boolean or integer.
template <class T>
struct Scalar {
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

template <class T>
void getScalar(const Value& v, T& object, const Scalar<T>& f) {
  if (f.text)
    object.*f.text = v.text_of(f.name);
  else if (f.flag)
    object.*f.flag = v.bool_of(f.name);
  else
    object.*f.number = static_cast<int>(v.int_of(f.name));
}

#define TEXT(T, n) Scalar<T>{#n, &T::n, nullptr, nullptr}
#define FLAG(T, n) Scalar<T>{#n, nullptr, &T::n, nullptr}
#define NUMBER(T, n) Scalar<T>{#n, nullptr, nullptr, &T::n}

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
  Value v = Value::structure(typeOf(type));
  for (const auto& f : fields) putScalar(v, object, f);
  return v;
}

template <class T>
T fromScalars(const Value& v, const std::vector<Scalar<T>>& fields) {
  T object;
  for (const auto& f : fields) getScalar(v, object, f);
  return object;
}

Value toValue(const MaterialVO& m) { return scalars("MaterialVO", m, kMaterialVO); }

Value toValue(const MaterialForm& f) {
  Value v = Value::structure(typeOf("MaterialForm"));
  Value& array = v.add("materialVOArray", Value::array(typeOf("MaterialVO")));
  for (const MaterialVO& m : f.materialVOArray) array.push(toValue(m));
  for (const auto& s : kMaterialForm) putScalar(v, f, s);
  return v;
}

Value toValue(const InfomationVO& i) {
  Value v = Value::structure(typeOf("InfomationVO"));
  Value& array = v.add("dataArray", Value::array(soap::xsd("string")));
  for (const std::string& d : i.dataArray) array.push(Value::string(d));
  for (const auto& s : kInfomationVO) putScalar(v, i, s);
  return v;
}

Value toValue(const UserVO& u) { return scalars("UserVO", u, kUserVO); }

Value toValue(const PVSVO& p) {
  Value v = scalars("PVSVO", p, kPVSVO);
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
  v.add("pvsVo", u.pvsVo ? toValue(*u.pvsVo) : Value::nil());
  v.add("versionInfo", Value::string(u.versionInfo));
  return v;
}

Value toValue(const WebMaterialVO& w) { return scalars("WebMaterialVO", w, kWebMaterialVO); }

MaterialVO materialFrom(const Value& v) { return fromScalars(v, kMaterialVO); }

MaterialForm materialFormFrom(const Value& v) {
  MaterialForm f = fromScalars(v, kMaterialForm);
  if (const Value* array = v.field("materialVOArray"))
    for (const soap::ValuePtr& item : array->items)
      if (item->kind == Value::Kind::Struct) f.materialVOArray.push_back(materialFrom(*item));
  return f;
}

InfomationVO infomationFrom(const Value& v) {
  InfomationVO i = fromScalars(v, kInfomationVO);
  if (const Value* array = v.field("dataArray"))
    for (const soap::ValuePtr& item : array->items) i.dataArray.push_back(item->text);
  return i;
}

PVSVO pvsFrom(const Value& v) {
  PVSVO p = fromScalars(v, kPVSVO);
  if (const Value* list = v.field("serverList"))
    for (const soap::ValuePtr& item : list->items)
      if (item->kind == Value::Kind::Struct) p.serverList.push_back(fromScalars(*item, kServerVO));
  return p;
}

UpSeForm upSeFrom(const Value& v) {
  UpSeForm u;
  u.action = v.text_of("action");
  u.errorCode = v.text_of("errorCode");
  u.errorDesc = v.text_of("errorDesc");
  u.productId = v.text_of("productId");
  if (const Value* p = v.field("pvsVo"); p && p->kind == Value::Kind::Struct) u.pvsVo = pvsFrom(*p);
  u.versionInfo = v.text_of("versionInfo");
  return u;
}

}  // namespace

Value toValue(const WSCommandContext& c) {
  Value v = Value::structure(typeOf("WSCommandContext"));
  v.add("actionForm", std::visit(
                          [](const auto& form) -> Value {
                            if constexpr (std::is_same_v<std::decay_t<decltype(form)>, std::monostate>)
                              return Value::nil();
                            else
                              return toValue(form);
                          },
                          c.actionForm));
  v.add("commandName", Value::string(c.commandName));
  v.add("event", Value::string(c.event));
  v.add("executeTime", Value::integer(c.executeTime, "long"));
  v.add("target", Value::integer(c.target));
  v.add("txDsName", Value::string(c.txDsName));
  v.add("usertrans", Value::boolean(c.usertrans));
  return v;
}

WSCommandContext contextFromValue(const Value& v) {
  WSCommandContext c;
  c.commandName = v.text_of("commandName");
  c.event = v.text_of("event");
  c.executeTime = v.int_of("executeTime");
  c.target = static_cast<int>(v.int_of("target"));
  c.txDsName = v.text_of("txDsName");
  c.usertrans = v.bool_of("usertrans");
  // The action form is read by its run-time type.
  if (const Value* form = v.field("actionForm"); form && form->kind == Value::Kind::Struct) {
    const std::string& type = form->type.name;
    if (type == "MaterialForm")
      c.actionForm = materialFormFrom(*form);
    else if (type == "InfomationVO")
      c.actionForm = infomationFrom(*form);
    else if (type == "UserVO")
      c.actionForm = fromScalars(*form, kUserVO);
    else if (type == "UpSeForm")
      c.actionForm = upSeFrom(*form);
    else if (type == "WebMaterialVO")
      c.actionForm = fromScalars(*form, kWebMaterialVO);
  }
  return c;
}

}  // namespace quill
