/*
 * Wraps libxml2 for the store. Document loads, parses, builds and saves trees that Node handles
 * point into, while EventStream, parseFileEvents and Reader walk a text without keeping a tree.
 * Every parse first runs ensureInit and routes libxml2's errors into a FirstError. It caps input
 * at kMaxTextBytes and nesting at kMaxDepth, and turns a failed parse into an error naming the
 * first fault and its line. Text written into a tree is checked by isStorableText before libxml2
 * sees it. Saving goes through AtomicFile: a hidden temporary beside the target is written,
 * synced, renamed over the target, and then the folder is synced, at once or through the thread's
 * FolderSyncBatch.
 */
#include "store/xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#endif

#include "base/error.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace quill::xml {

// Collects the first error of a parse, which names the real fault (later ones
// are its consequences), and keeps libxml2 from printing anything.
struct FirstError {
  std::string message;
  // Stays 0 when the fault carried no position; later errors or the caller then fill in the line
  // the parser had reached.
  int line = 0;
  bool seen = false;
};

namespace {

// No network, no entity substitution, no DTD loading, no messages on stderr.
// Text nodes may be as large as the text; the nesting is bounded by our own
// check (the huge-text option lifts libxml2's).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_HUGE;

// Structured-error callback. The level test drops warnings. Only the first error's text is kept,
// with its trailing newlines and spaces trimmed; later errors can only supply a line the first one
// lacked.
void collectError(void* data, xmlErrorPtr err) {
  auto* first = static_cast<FirstError*>(data);
  if (!first || !err || err->level < XML_ERR_ERROR) return;
  if (first->seen) {
    // A fault found while converting the input (a byte sequence the declared
    // encoding lacks) has no line; the parser's next error, where the text
    // stopped, is on the fault's line.
    if (first->line == 0) first->line = err->line;
    return;
  }
  first->seen = true;
  first->line = err->line;
  first->message = err->message ? err->message : "";
  while (!first->message.empty() &&
         (first->message.back() == '\n' || first->message.back() == ' '))
    first->message.pop_back();
}

// Records a fault this code detects itself (too deep, a DTD, an early end) by the same first-wins
// rule, so a libxml2 error already recorded is not overwritten.
void noteError(FirstError& first, const std::string& message, int line) {
  if (first.seen) return;
  first.seen = true;
  first.message = message;
  first.line = line;
}

std::string tooDeep() { return "元素嵌套超过 " + std::to_string(kMaxDepth) + " 层"; }

// Guards a tree-building parse against nesting beyond kMaxDepth: libxml2's
// own limit is lifted by the huge-text option.
struct DepthGuard {
  // libxml2's own tree-building start handler, kept so the guard can forward every element that is
  // not too deep.
  startElementNsSAX2Func build;
  FirstError* error;
};

// Installed in place of the start-element handler. ctxt->nameNr counts the elements currently
// open, so once kMaxDepth are open the parse stops before the new element joins the tree, and the
// line the input has reached becomes the fault's line.
void guardedStartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                         const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                         int attributeCount, int defaulted, const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  auto* guard = static_cast<DepthGuard*>(ctxt->_private);
  if (ctxt->nameNr >= kMaxDepth) {
    noteError(*guard->error, tooDeep(), ctxt->input ? ctxt->input->line : 0);
    xmlStopParser(ctxt);
    return;
  }
  guard->build(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
               attributes);
}

// The context's private pointer is set to the guard, which lives on the caller's frame, so the
// guard must outlive the parse it watches.
void guardDepth(xmlParserCtxtPtr ctxt, DepthGuard& guard) {
  guard.build = ctxt->sax->startElementNs;
  ctxt->_private = &guard;
  ctxt->sax->startElementNs = guardedStartElement;
}

// Whether a parse ended before its text did: a fault, a stop, or libxml2
// giving up (its limits or memory) while still calling the text well-formed.
bool cutShort(xmlParserCtxtPtr ctxt) {
  // xmlStopParser sets disableSAX, so a stop by the depth guard or a handler counts as cut short
  // even while wellFormed is still set.
  return !ctxt->wellFormed || ctxt->disableSAX || ctxt->errNo == XML_ERR_NO_MEMORY;
}

// kMaxTextBytes >> 20 shows the limit in whole megabytes, rounded down.
Error tooLarge(const std::string& path) {
  return Error("文件“" + path + "”超过 " + std::to_string(kMaxTextBytes >> 20) + " MB 的上限，已拒绝读取");
}

// Routes libxml2's errors into a FirstError for the lifetime of the guard.
class ErrorCapture {
 public:
  // Points the thread's structured handler at the sink while the object lives, then puts back the
  // silent handler so errors outside a parse go nowhere. The sink must outlive the object.
  explicit ErrorCapture(FirstError& sink) { xmlSetStructuredErrorFunc(&sink, collectError); }
  ~ErrorCapture() { xmlSetStructuredErrorFunc(nullptr, silentError); }
  static void silentError(void*, xmlErrorPtr) {}
};

// Swallows libxml2's printf-style messages, which go through the generic handler rather than the
// structured one.
void silentGenericError(void*, const char*, ...) {}

// libxml2's error handlers belong to the thread: each thread that parses
// (the window's and the one a server call runs on) silences its own.
void ensureInit() {
  // The function-local static runs xmlInitParser once per process; the thread_local below silences
  // each thread's handlers on that thread's first call.
  static const bool done = [] {
    xmlInitParser();
    return true;
  }();
  thread_local const bool silenced = [] {
    xmlSetStructuredErrorFunc(nullptr, ErrorCapture::silentError);
    xmlSetGenericErrorFunc(nullptr, silentGenericError);
    return true;
  }();
  (void)done;
  (void)silenced;
}

// Without a recorded fault, the message names only the file; with one, it adds the line and the
// parser's text.
std::string describe(const std::string& source, const FirstError& err) {
  std::ostringstream msg;
  msg << "文件“" << source << "”不是有效的 XML 文件";
  if (err.seen) msg << "：第 " << err.line << " 行，" << err.message;
  return msg.str();
}

// Line and message also travel separately, so callers can use them without taking the text apart;
// they are 0 and empty when no fault was recorded.
ParseError parseError(const std::string& source, const FirstError& err) {
  return ParseError(describe(source, err), err.seen ? err.line : 0, err.seen ? err.message : "");
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Characters XML 1.0 can hold, in valid UTF-8.
bool isStorableText(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Printable ASCII, the bulk of any text, eight bytes at a time: a byte
    // below 0x20 borrows into its top bit, a byte from 0x80 has it set.
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull, kTops = 0x8080808080808080ull;
    for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
      std::memcpy(&w, s.data() + i, 8);
      // Subtracting 0x20 from each byte borrows into the top bit of any byte below 0x20, and
      // OR-ing w keeps the top bit of bytes from 0x80. "A" is 0x41 and gives 0x21, clear; a tab
      // 0x09 gives 0xE9, set. A borrow spilling into a neighbouring byte only sends the word to
      // the byte-wise checks and never accepts a bad byte.
      if (((w - kSpaces) | w) & kTops) break;
    }
    // Only whole 8-byte words are taken at once. A word with a control or non-ASCII byte is
    // rechecked from its first byte below, as is a tail shorter than eight bytes.
    if (i == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {  // line breaks and tabs of indented text
      if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) return false;
      ++i;
      continue;
    }
    // Most of Chinese text: lead bytes E1-EC and EE with two continuation
    // bytes encode characters that are never overlong, surrogates or FFFE/FFFF.
    if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE) && i + 3 <= s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80) {
      // E1 to EC cover U+1000 to U+CFFF and EE covers U+E000 to U+EFFF, so none of the extra tests
      // are needed. E0, ED, EF and the two- and four-byte leads take the full check below.
      i += 3;
      continue;
    }
    const size_t len = utf8SequenceLength(c);
    if (len == 0) return false;
    // 0x7F >> len keeps the lead byte's payload: for len 2 the mask is 0x1F, for 3 it is 0x0F, for
    // 4 it is 0x07. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x7Fu >> len);  // the lead byte's payload bits
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms are refused so each character has one encoding: C0 80 decodes to 0 with len 2
    // and is refused.
    bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
      return false;
    if (cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD) return false;
    i += len;
  }
  return true;
}

// Runs before libxml2 gets the text, so a refused value leaves the node unchanged. where names the
// element or attribute in the message.
void checkStorable(std::string_view text, const std::string& where) {
  if (!isStorableText(text))
    throw Error("“" + where + "”的内容含有无法保存的字符（控制字符或无效编码），请修改后再保存。");
}

// Joins only direct text and CDATA children, so nested elements and entity-reference nodes
// contribute nothing: for <a>x<b>y</b>z</a> it gives "xz".
std::string contentOf(const xmlNode* first) {
  std::string out;
  for (const xmlNode* c = first; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += C(c->content);
  return out;
}

// Output callback for xmlSaveToIO: it takes every byte offered and reports them all as written.
int appendChunk(void* context, const char* data, int len) {
  static_cast<std::string*>(context)->append(data, static_cast<size_t>(len));
  return len;
}

// A null encoding lets libxml2 write its default; xmlSaveToIO gives no context for an encoding it
// cannot convert to. The save context is closed before the result is judged, so buffered output
// reaches out.
std::string saveToString(xmlDoc* doc, const char* encoding, int options) {
  std::string out;
  xmlSaveCtxtPtr ctxt = xmlSaveToIO(appendChunk, nullptr, &out, encoding, options);
  if (!ctxt) throw Error(std::string("不支持的 XML 编码：") + (encoding ? encoding : ""));
  long rc = xmlSaveDoc(ctxt, doc);
  if (xmlSaveClose(ctxt) < 0 || rc < 0) throw Error("无法生成 XML 文本");
  return out;
}

}  // namespace

namespace {
Error saveFailure(const std::string& path, const std::string& why) {
  return Error("文件“" + path + "”保存失败：" + why);
}
}  // namespace

// ---- Node -------------------------------------------------------------------

std::string Node::name() const { return n_ ? C(n_->name) : std::string(); }

// Compares the local name only, ignoring the namespace; a null node matches nothing.
bool Node::is(std::string_view name) const {
  return n_ && name == std::string_view(C(n_->name));
}

std::string Node::text() const { return n_ ? contentOf(n_->children) : std::string(); }

// Checked before anything changes, so a refused text leaves the old content in place.
void Node::setText(std::string_view text) {
  checkStorable(text, name());
  putText(text);
}

// xmlNodeSetContent with null drops every child, elements included, before the single new text
// node is added; an empty text leaves the element empty. No character check here: callers have
// done it.
void Node::putText(std::string_view text) {
  xmlNodeSetContent(n_, nullptr);
  if (!text.empty())
    xmlAddChild(n_, xmlNewDocTextLen(n_->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                     static_cast<int>(text.size())));
}

// Only element children, in document order; firstChild and nextSibling skip text, comments and
// other node kinds.
std::vector<Node> Node::children() const {
  std::vector<Node> out;
  for (Node c = firstChild(); c; c = c.nextSibling()) out.push_back(c);
  return out;
}

std::vector<Node> Node::children(std::string_view name) const {
  std::vector<Node> out;
  for (Node c = firstChild(); c; c = c.nextSibling())
    if (c.is(name)) out.push_back(c);
  return out;
}

Node Node::firstChild() const {
  if (!n_) return Node();
  for (xmlNode* c = n_->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return Node(c);
  return Node();
}

Node Node::nextSibling() const {
  if (!n_) return Node();
  for (xmlNode* c = n_->next; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return Node(c);
  return Node();
}

Node Node::child(std::string_view name) const {
  for (Node c = firstChild(); c; c = c.nextSibling())
    if (c.is(name)) return c;
  return Node();
}

// Walks all children to keep the last match; a null node if there is none.
Node Node::lastChild(std::string_view name) const {
  Node last;
  for (Node c = firstChild(); c; c = c.nextSibling())
    if (c.is(name)) last = c;
  return last;
}

std::string Node::childText(std::string_view name) const { return child(name).text(); }

// A missing attribute and a null node both give empty text; hasAttribute tells them apart from an
// empty value.
std::string Node::attribute(std::string_view name) const {
  if (!n_) return {};
  xmlAttr* a = xmlHasProp(n_, X(std::string(name).c_str()));
  return a ? contentOf(a->children) : std::string();
}

bool Node::hasAttribute(std::string_view name) const {
  return n_ && xmlHasProp(n_, X(std::string(name).c_str())) != nullptr;
}

// The first attribute in stored order, whatever its name.
std::string Node::firstAttributeValue() const {
  return (n_ && n_->properties) ? contentOf(n_->properties->children) : std::string();
}

// xmlSetProp replaces an attribute of that name or adds one; the value is checked before either
// happens.
void Node::setAttribute(std::string_view name, std::string_view value) {
  checkStorable(value, std::string(name));
  xmlSetProp(n_, X(std::string(name).c_str()), X(std::string(value).c_str()));
}

// Adds the element without a namespace as the last child, created in this node's document so the
// document frees it.
Node Node::append(std::string_view name) {
  xmlNode* c = xmlNewDocNode(n_->doc, nullptr, X(std::string(name).c_str()), nullptr);
  if (!c) throw Error("内存不足，无法添加 XML 元素");
  xmlAddChild(n_, c);
  return Node(c);
}

Node Node::append(std::string_view name, std::string_view text) {
  checkStorable(text, std::string(name));  // before the element exists
  Node c = append(name);
  c.putText(text);
  return c;
}

// Frees the element with its whole subtree; other Node handles to it or to anything inside it must
// not be used afterwards.
void Node::remove() {
  if (!n_) return;
  xmlUnlinkNode(n_);
  xmlFreeNode(n_);
  n_ = nullptr;
}

std::string Node::namespaceUri() const {
  return (n_ && n_->ns && n_->ns->href) ? C(n_->ns->href) : std::string();
}

// An empty prefix asks for the default namespace; the search runs from this element up through its
// ancestors.
std::string Node::namespaceOf(std::string_view prefix) const {
  if (!n_) return {};
  xmlNs* ns = xmlSearchNs(n_->doc, n_, prefix.empty() ? nullptr : X(std::string(prefix).c_str()));
  return (ns && ns->href) ? C(ns->href) : std::string();
}

// An empty nsUri looks for the attribute in no namespace.
std::string Node::attributeNs(std::string_view localName, std::string_view nsUri) const {
  if (!n_) return {};
  xmlAttr* a = xmlHasNsProp(n_, X(std::string(localName).c_str()),
                            nsUri.empty() ? nullptr : X(std::string(nsUri).c_str()));
  return a ? contentOf(a->children) : std::string();
}

bool Node::hasAttributeNs(std::string_view localName, std::string_view nsUri) const {
  return n_ && xmlHasNsProp(n_, X(std::string(localName).c_str()),
                            nsUri.empty() ? nullptr : X(std::string(nsUri).c_str())) != nullptr;
}

// Only declares the prefix on this element; it does not put the element or its attributes into the
// namespace, which setNamespace and setAttributeNs do.
void Node::declareNamespace(std::string_view prefix, std::string_view uri) {
  xmlNewNs(n_, X(std::string(uri).c_str()), prefix.empty() ? nullptr : X(std::string(prefix).c_str()));
}

namespace {
// Looks for a declaration of the URI in scope at n, so declareNamespace must have run on n or an
// ancestor first; otherwise this throws.
xmlNs* findNamespace(xmlNode* n, std::string_view uri) {
  xmlNs* ns = xmlSearchNsByHref(n->doc, n, X(std::string(uri).c_str()));
  if (!ns) throw Error("XML 命名空间 " + std::string(uri) + " 未声明");
  return ns;
}
}  // namespace

void Node::setNamespace(std::string_view uri) { xmlSetNs(n_, findNamespace(n_, uri)); }

// The value is checked before the namespace lookup, so either failure leaves the element
// unchanged.
void Node::setAttributeNs(std::string_view localName, std::string_view uri, std::string_view value) {
  checkStorable(value, std::string(localName));
  xmlSetNsProp(n_, findNamespace(n_, uri), X(std::string(localName).c_str()),
               X(std::string(value).c_str()));
}

// ---- Document ---------------------------------------------------------------

Document::Document() = default;
// Takes ownership of d; source names the document in error messages.
Document::Document(_xmlDoc* d, std::string source) : d_(d), source_(std::move(source)) {}
Document::~Document() {
  if (d_) xmlFreeDoc(d_);
}
// The moved-from document is left without a tree, so only one destructor frees it.
Document::Document(Document&& o) noexcept : d_(o.d_), source_(std::move(o.source_)) {
  o.d_ = nullptr;
}
Document& Document::operator=(Document&& o) noexcept {
  if (this != &o) {
    if (d_) xmlFreeDoc(d_);
    d_ = o.d_;
    source_ = std::move(o.source_);
    o.d_ = nullptr;
  }
  return *this;
}

Document Document::load(const std::string& path) {
  ensureInit();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Error("文件“" + path + "”不存在");
  // On error, file_size returns the all-ones value, hence the !ec test: a size that cannot be read
  // leaves the decision to the open and the parse.
  if (fs::file_size(path, ec) > kMaxTextBytes && !ec) throw tooLarge(path);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw Error("文件“" + path + "”无法打开：" + std::strerror(errno));
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    ::close(fd);
    throw Error("内存不足，无法读取 " + path);
  }
  // err and guard stay on this frame for the whole read. The capture is scoped so the thread is
  // silent again before adopt throws.
  FirstError err;
  DepthGuard guard{nullptr, &err};
  guardDepth(ctxt, guard);
  xmlDocPtr doc;
  {
    ErrorCapture capture(err);
    doc = xmlCtxtReadFd(ctxt, fd, nullptr, nullptr, kParseOptions);
  }
  ::close(fd);
  // adopt frees the context on every path and closes nothing, which is why the descriptor is
  // closed first.
  return adopt(doc, ctxt, path, err);
}

Document Document::parse(std::string_view text, const std::string& source) {
  return parseMemory(text, source, nullptr);
}

// parse lets the byte order mark or declaration decide the encoding. parseText forces UTF-8 for
// text already decoded, whatever its declaration says.
Document Document::parseText(std::string_view text, const std::string& source) {
  return parseMemory(text, source, "UTF-8");
}

Document Document::parseMemory(std::string_view text, const std::string& source,
                               const char* encoding) {
  ensureInit();
  // Refused before a parser context exists, so there is nothing to free.
  if (text.size() > kMaxTextBytes) throw tooLarge(source);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw Error("内存不足，无法读取 " + source);
  FirstError err;
  DepthGuard guard{nullptr, &err};
  guardDepth(ctxt, guard);
  xmlDocPtr doc;
  {
    ErrorCapture capture(err);
    doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, encoding,
                            kParseOptions);
  }
  return adopt(doc, ctxt, source, err);
}

// Takes both doc and context: the context is freed on every path, and the doc is either returned
// or freed. A doc from a stopped or failed parse is refused even when libxml2 returned one.
Document Document::adopt(_xmlDoc* doc, void* context, const std::string& source,
                         const FirstError& first) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  const bool complete = doc && !cutShort(ctxt);
  FirstError err = first;
  // The line the parser stopped on, for a fault that named none.
  if (err.line == 0 && ctxt->input) err.line = ctxt->input->line;
  xmlFreeParserCtxt(ctxt);
  if (!complete) {
    if (doc) xmlFreeDoc(doc);
    throw parseError(source, err);
  }
  if (!xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    throw Error("文件“" + source + "”没有根元素");
  }
  return Document(doc, source);
}

// The root name doubles as the source name in messages. The encoding is written into the
// declaration on save, and an empty one leaves libxml2's default.
Document Document::create(std::string_view rootName, std::string_view encoding) {
  ensureInit();
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  xmlNode* root = xmlNewDocNode(doc, nullptr, X(std::string(rootName).c_str()), nullptr);
  xmlDocSetRootElement(doc, root);
  Document d(doc, std::string(rootName));
  d.setEncoding(encoding);
  return d;
}

Node Document::root() const { return Node(d_ ? xmlDocGetRootElement(d_) : nullptr); }

std::string Document::encoding() const {
  return (d_ && d_->encoding) ? C(d_->encoding) : std::string();
}

// The old string belongs to the document, so it is freed; an empty encoding clears it.
void Document::setEncoding(std::string_view encoding) {
  if (d_->encoding) xmlFree(const_cast<xmlChar*>(d_->encoding));
  d_->encoding = encoding.empty() ? nullptr : xmlStrdup(X(std::string(encoding).c_str()));
}

std::string Document::serialize() const {
  std::string enc = encoding();
  return saveToString(d_, enc.empty() ? nullptr : enc.c_str(), XML_SAVE_FORMAT);
}

// serialize converts to the document's encoding, so its bytes need not be UTF-8. toText always
// yields UTF-8 but writes the declaration itself, keeping the declared name: encoding GBK gives
// <?xml version="1.0" encoding="GBK"?> followed by UTF-8 text.
std::string Document::toText() const {
  std::string enc = encoding();
  std::string decl = "<?xml version=\"1.0\"";
  if (!enc.empty()) decl += " encoding=\"" + enc + "\"";
  decl += "?>\n";
  return decl + saveToString(d_, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
}

namespace {
// error keeps the first write failure's text, because libxml2 only sees -1.
struct SaveTarget {
  AtomicFile* file;
  std::string error;
};
// Exceptions must not pass through libxml2's C frames, so they become -1, which makes libxml2 stop
// writing.
int writeChunk(void* context, const char* data, int len) {
  auto* target = static_cast<SaveTarget*>(context);
  try {
    target->file->write(data, static_cast<size_t>(len));
    return len;
  } catch (const std::exception& e) {
    if (target->error.empty()) target->error = e.what();
    return -1;
  }
}
}  // namespace

// A write error's own text wins over libxml2's general failure. commit runs only when both
// succeeded; otherwise AtomicFile's destructor removes the temporary and the old file stays as it
// was.
void Document::save(const std::string& path) const {
  // Streams straight into the temporary file: no copy of a large document in memory.
  AtomicFile file(path);
  SaveTarget target{&file, {}};
  std::string enc = encoding();
  xmlSaveCtxtPtr ctxt =
      xmlSaveToIO(writeChunk, nullptr, &target, enc.empty() ? nullptr : enc.c_str(), XML_SAVE_FORMAT);
  if (!ctxt) throw Error("不支持的 XML 编码：" + enc);
  long rc = xmlSaveDoc(ctxt, d_);
  int closed = xmlSaveClose(ctxt);
  if (!target.error.empty()) throw Error(target.error);
  if (rc < 0 || closed < 0) throw saveFailure(path, "无法生成 XML 内容");
  file.commit();
}

// The 0 flag refuses names with surrounding blanks; isStorableText first refuses control
// characters and bad UTF-8.
bool isValidName(std::string_view name) {
  return !name.empty() && isStorableText(name) &&
         xmlValidateName(X(std::string(name).c_str()), 0) == 0;
}

// ---- Files ------------------------------------------------------------------

namespace {

// The suffix of a temporary file's name: six letters and digits, or ".tmp"
// where names are not made unique (Windows).
bool isTemporarySuffix(std::string_view s) {
  if (s == "tmp") return true;
  return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

#ifndef _WIN32
// Makes a rename in a folder durable: the folder's entry is on disk once this returns.
void syncFolder(const fs::path& dir, const std::string& path) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a folder that cannot be opened for reading cannot be synced either
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename is then as durable as they make it.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) throw saveFailure(path, std::strerror(err));
}
#endif

}  // namespace

namespace {
// The batch that takes the folder syncs of this thread's commits, if any.
thread_local FolderSyncBatch* currentBatch = nullptr;
}  // namespace

// Example: ".data.xml.aB3xZ9" has the suffix "aB3xZ9" and the target "data.xml", so it matches.
// ".xml.tmp" has the target "xml", which is too short, so it does not.
bool isTemporaryFileName(std::string_view name) {
  // "." + target + "." + suffix, where the target is an XML file.
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t dot = name.rfind('.');
  if (dot == 0 || !isTemporarySuffix(name.substr(dot + 1))) return false;
  const std::string_view target = name.substr(1, dot - 1);
  return target.size() > 4 && target.ends_with(".xml");
}

// Only regular files that match the temporary pattern go; symlinks are skipped. An iteration error
// ends the walk quietly, and a file that cannot be removed is just not counted.
size_t removeTemporaryFiles(const std::string& folder) {
  size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code fileEc;
    if (!isTemporaryFileName(name) || !it->is_regular_file(fileEc) || it->is_symlink(fileEc))
      continue;
    if (fs::remove(it->path(), fileEc)) ++removed;
  }
  return removed;
}

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  fs::path target(path);
  // The temporary sits in the target's folder, so the final rename stays within one file system.
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
#ifndef _WIN32
  // The temporary file is made with the permissions the target will have: a
  // new file what the umask leaves of 0666 (the kernel applies it, so the
  // umask is never read by setting it, which would change the mode of files
  // other threads create meanwhile), a replaced file its own mode.
  struct stat st {};
  const bool replacing = ::stat(path.c_str(), &st) == 0;
  const mode_t mode = replacing ? (st.st_mode & 07777) : 0666;
  static thread_local std::mt19937 random{std::random_device{}()};
  const std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
  // O_EXCL makes creation fail on an existing name, so a leftover or concurrent temporary is never
  // reused. Up to 100 random names are tried, and any error other than EEXIST ends the tries at
  // once.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string suffix(6, ' ');
    for (char& c : suffix) c = letters[pick(random)];
    temp_ = (dir / ("." + target.filename().string() + "." + suffix)).string();
    // Only permission bits go to open; fchmod below sets the full replaced mode, special bits
    // included.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw saveFailure(path_, std::strerror(errno));
  // The umask may have taken bits the replaced file has: give them back.
  if (replacing) ::fchmod(fd_, mode);
#else
  // One fixed temporary name per target; _O_TRUNC empties a leftover of that name.
  temp_ = (dir / ("." + target.filename().string() + ".tmp")).string();
  fd_ = _open(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd_ < 0) throw saveFailure(path_, std::strerror(errno));
#endif
}

// Without commit, the temporary is deleted, so a failed save leaves the target untouched.
AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) std::remove(temp_.c_str());
}

// Bytes collect in memory and reach the file once 64 KiB or more are waiting; anything smaller
// waits for commit's flush.
void AtomicFile::write(const char* data, size_t size) {
  constexpr size_t kChunk = 64 * 1024;
  buffer_.append(data, size);
  if (buffer_.size() >= kChunk) flush();
}

void AtomicFile::flush() {
  const char* data = buffer_.data();
  size_t size = buffer_.size();
  while (size > 0) {
    // At most 1 MiB per call, so the count fits the unsigned parameter. Partial writes advance the
    // pointer and loop, and EINTR retries the same bytes.
    auto n = ::write(fd_, data, static_cast<unsigned>(std::min<size_t>(size, 1 << 20)));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw saveFailure(path_, std::strerror(errno));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  buffer_.clear();
}

void AtomicFile::commit() {
  // The order matters: flush, sync the data, close, then rename, so the target name never points
  // to content that is not on disk. The folder sync afterwards makes the rename itself durable.
  flush();
#ifndef _WIN32
  int rc = ::fsync(fd_);
#else
  int rc = _commit(fd_);
#endif
  int closed = ::close(fd_);
  // fd_ is cleared before any throw, so the destructor never closes it again. A failed commit
  // leaves committed_ false, so the temporary is removed.
  fd_ = -1;
  if (rc != 0 || closed != 0) throw saveFailure(path_, std::strerror(errno));
  std::error_code ec;
  fs::rename(temp_, path_, ec);
  if (ec) throw saveFailure(path_, ec.message());
  committed_ = true;
#ifndef _WIN32
  const fs::path target(path_);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Inside a FolderSyncBatch the folder is only noted, so many commits into one folder cost one
  // folder sync when the batch ends.
  if (currentBatch)
    currentBatch->add(dir.string(), path_);
  else
    syncFolder(dir, path_);
#endif
}

// Batches nest per thread: the newest is current, and the previous one is restored on destruction.
FolderSyncBatch::FolderSyncBatch() : outer_(currentBatch) { currentBatch = this; }

// A destructor must not throw, so a sync failure here is dropped; calling sync() before the batch
// ends reports it.
FolderSyncBatch::~FolderSyncBatch() {
  currentBatch = outer_;
  try {
    sync();
  } catch (const std::exception&) {
  }
}

// One entry per folder; the first path is kept to name a file in a failure message.
void FolderSyncBatch::add(const std::string& folder, const std::string& path) {
  for (const auto& f : folders_)
    if (f.first == folder) return;
  folders_.emplace_back(folder, path);
}

void FolderSyncBatch::sync() {
  // The list is taken out first, so a throwing sync leaves nothing queued and a second call does
  // nothing.
  const auto folders = std::move(folders_);
  folders_.clear();
#ifndef _WIN32
  for (const auto& [folder, path] : folders) syncFolder(folder, path);
#endif
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  file.write(bytes.data(), bytes.size());
  file.commit();
}

// Reads the bytes unchanged in binary mode, without the size limit the parsers apply.
std::string readFile(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Error("文件“" + path + "”不存在");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("文件“" + path + "”无法打开：" + std::strerror(errno));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Error("文件“" + path + "”读取失败");
  return ss.str();
}

// ---- Events -----------------------------------------------------------------

namespace {
// libxml2 passes five pointers per attribute: local name, prefix, URI, value start and value end.
// The value is not NUL-terminated, so its length is end minus start.
const xmlChar* const* attributeAt(const unsigned char** attributes, int i) {
  return reinterpret_cast<const xmlChar* const*>(attributes) + 5 * i;
}
std::string_view view(const xmlChar* s) { return s ? std::string_view(C(s)) : std::string_view(); }
}  // namespace

// Matches on local name and namespace URI. An unprefixed attribute has no URI, so it is found with
// an empty nsUri.
std::string_view StartTag::attribute(std::string_view localName, std::string_view nsUri) const {
  for (int i = 0; i < attributeCount_; ++i) {
    const xmlChar* const* a = attributeAt(attributes_, i);  // local name, prefix, URI, value, end
    if (view(a[0]) == localName && view(a[2]) == nsUri)
      return std::string_view(C(a[3]), static_cast<size_t>(a[4] - a[3]));
  }
  return {};
}

bool StartTag::hasAttribute(std::string_view localName, std::string_view nsUri) const {
  for (int i = 0; i < attributeCount_; ++i) {
    const xmlChar* const* a = attributeAt(attributes_, i);
    if (view(a[0]) == localName && view(a[2]) == nsUri) return true;
  }
  return false;
}

// The xml prefix is bound without any declaration. Other prefixes are searched from the innermost
// declaration outward, so an inner redeclaration wins, and an empty prefix finds the default
// namespace.
std::string_view StartTag::namespaceOf(std::string_view prefix) const {
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  for (auto it = scope_->rbegin(); it != scope_->rend(); ++it)
    if (it->first == prefix) return it->second;
  return {};
}

// The state of one EventStream: libxml2's push parser calls these with the
// parser context, whose private pointer leads here. A handler's exception
// stops the parser and is kept for the caller; nothing is thrown through
// libxml2.
struct EventParser {
  EventParser(const std::string& s, Events& e) : source(s), events(e) {}
  ~EventParser() {
    if (ctxt) xmlFreeParserCtxt(ctxt);
  }
  std::string source;
  Events& events;
  xmlParserCtxtPtr ctxt = nullptr;
  FirstError error;
  std::exception_ptr failure;
  // Declarations in scope, innermost last; libxml2 keeps the strings for the
  // whole parse.
  std::vector<std::pair<std::string_view, std::string_view>> scope;
  std::vector<int> declared;                               // how many each open element made
  // Set when the last open element closes; check uses it to tell a finished document from a text
  // that stopped early.
  bool rootEnded = false;

  static EventParser& of(void* context) {
    return *static_cast<EventParser*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  }

  // Records a fault of this code's own; the stop sets disableSAX, so no later handler runs.
  void stop(const std::string& why) {
    noteError(error, why, ctxt->input ? ctxt->input->line : 0);
    xmlStopParser(ctxt);
  }

  // After one handler has failed, no further events are delivered, even if libxml2 calls again
  // before it notices the stop.
  template <class F>
  void guarded(F&& f) {
    if (failure) return;
    try {
      f();
    } catch (...) {
      failure = std::current_exception();
      xmlStopParser(ctxt);
    }
  }

  static void start(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                    const xmlChar** attributes) {
    EventParser& p = of(context);
    // The depth test comes first, so a too-deep element pushes nothing. The declarations are
    // pushed before the event, so the tag's scope already includes them. The StartTag and its
    // views are valid only during the call.
    if (static_cast<int>(p.declared.size()) >= kMaxDepth) return p.stop(tooDeep());
    for (int i = 0; i < namespaceCount; ++i)
      p.scope.emplace_back(view(namespaces[2 * i]), view(namespaces[2 * i + 1]));
    p.declared.push_back(namespaceCount);
    StartTag tag;
    tag.localName = view(localName);
    tag.namespaceUri = view(uri);
    tag.attributes_ = reinterpret_cast<const unsigned char**>(attributes);
    tag.attributeCount_ = attributeCount;
    tag.scope_ = &p.scope;
    p.guarded([&] { p.events.start(tag); });
  }

  // Pops exactly the declarations this element pushed; an end with nothing open is ignored.
  static void end(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    EventParser& p = of(context);
    if (p.declared.empty()) return;
    p.scope.resize(p.scope.size() - static_cast<size_t>(p.declared.back()));
    p.declared.pop_back();
    if (p.declared.empty()) p.rootEnded = true;
    p.guarded([&] { p.events.end(); });
  }

  // Text may arrive split over several calls, and the view is valid only for the call.
  static void characters(void* context, const xmlChar* text, int length) {
    EventParser& p = of(context);
    p.guarded([&] { p.events.text(std::string_view(C(text), static_cast<size_t>(length))); });
  }

  // Any DOCTYPE stops the parse, so no DTD entity can be defined or expanded.
  static void doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    of(context).stop("不允许文档类型声明（DTD）");
  }

  // Throws what stopped the parse: a handler's exception, or the parser's fault.
  void check(bool atEnd) {
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    // With atEnd false, a text may still be incomplete and passes; at the end, the root must also
    // have closed.
    if (!cutShort(ctxt) && (!atEnd || rootEnded)) return;
    if (error.line == 0 && ctxt->input) error.line = ctxt->input->line;
    if (!error.seen) noteError(error, "文本在根元素结束之前就结束了", error.line);
    throw parseError(source, error);
  }
};

// The parser context is made later by start, once four bytes have arrived.
EventStream::EventStream(const std::string& source, Events& events)
    : p_(std::make_unique<EventParser>(source, events)) {
  ensureInit();
}

EventStream::~EventStream() = default;

// Only the handlers below: no tree, no entities but the predefined ones, no
// comments or processing instructions kept.
void EventStream::start() {
  // Zero-initialised, so every other handler is null. XML_SAX2_MAGIC makes libxml2 call the
  // namespace-aware handlers set here.
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = EventParser::start;
  sax.endElementNs = EventParser::end;
  sax.characters = EventParser::characters;
  sax.cdataBlock = EventParser::characters;
  sax.ignorableWhitespace = EventParser::characters;
  sax.internalSubset = EventParser::doctype;
  ErrorCapture capture(p_->error);
  // The head bytes let libxml2 detect the encoding from a byte order mark or the declaration's
  // start; the source name is given for its messages.
  p_->ctxt = xmlCreatePushParserCtxt(&sax, nullptr, head_.data(), static_cast<int>(head_.size()),
                                     p_->source.c_str());
  if (!p_->ctxt) throw Error("内存不足，无法读取 " + p_->source);
  // Set before any chunk is parsed, so the handlers find their EventParser.
  p_->ctxt->_private = p_.get();
  // Unlike kParseOptions, blanks are kept here, so whitespace text reaches the handlers.
  xmlCtxtUseOptions(p_->ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
  head_.clear();
}

void EventStream::feed(std::string_view piece) {
  // Counts every byte ever fed, so the limit covers the whole stream, not one piece.
  fed_ += piece.size();
  if (fed_ > kMaxTextBytes) throw tooLarge(p_->source);
  if (!p_->ctxt) {
    // The first bytes tell the encoding: the parser is made once it has them.
    const size_t n = std::min(piece.size(), 4 - head_.size());
    head_.append(piece.substr(0, n));
    piece.remove_prefix(n);
    if (head_.size() < 4) return;
    start();
  }
  // In pieces the parser takes without copying the whole text.
  constexpr size_t kPiece = 256 * 1024;
  // Feeding ends after a handler failure or a stop; the rest of the piece is dropped and check
  // reports why.
  while (!piece.empty() && !p_->failure && !p_->ctxt->disableSAX) {
    const size_t n = std::min(kPiece, piece.size());
    {
      ErrorCapture capture(p_->error);
      xmlParseChunk(p_->ctxt, piece.data(), static_cast<int>(n), 0);
    }
    piece.remove_prefix(n);
  }
  p_->check(false);
}

void EventStream::finish() {
  // A text shorter than four bytes gets its parser here.
  if (!p_->ctxt) start();
  if (!p_->failure && !p_->ctxt->disableSAX) {
    // Whether a fault arrived while feeding, noted before the terminating call can add errors of
    // its own, which go to atEnd instead.
    const bool faultBefore = p_->error.seen;
    FirstError atEnd;
    {
      ErrorCapture capture(atEnd);
      xmlParseChunk(p_->ctxt, nullptr, 0, 1);
    }
    // A text that stops inside an element is told so, whatever the parser
    // makes of its end.
    if (!faultBefore && !p_->declared.empty())
      noteError(p_->error, "文本在根元素结束之前就结束了", p_->ctxt->input ? p_->ctxt->input->line : 0);
    else if (!faultBefore)
      p_->error = atEnd;
  }
  p_->check(true);
}

// The whole text as one piece; a stream of pieces needs EventStream itself.
void parseEvents(std::string_view text, const std::string& source, Events& events) {
  EventStream stream(source, events);
  stream.feed(text);
  stream.finish();
}

// ---- Events of a file, without a tree ------------------------------------------

namespace {

struct EventState {
  FileEvents* events = nullptr;
  const std::string* path = nullptr;
  int depth = 0;
  std::vector<Attribute> attributes;
  // Owns the decoded values that Attribute views point at. Reserving count first stops
  // emplace_back from moving strings whose data are already referenced.
  std::vector<std::string> decoded;  // attribute values that needed decoding
  std::exception_ptr failure;
};

EventState& stateOf(void* context) {
  return *static_cast<EventState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// Runs a handler; an exception stops the parse and is kept for the caller.
template <class F>
void handled(void* context, F&& f) {
  EventState& st = stateOf(context);
  if (st.failure) return;
  try {
    f(st);
  } catch (...) {
    st.failure = std::current_exception();
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
  }
}

// Attributes handed to events are views into libxml2's buffers or into decoded, valid only during
// this call.
void onStart(void* context, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
             const xmlChar**, int count, int, const xmlChar** attributes) {
  handled(context, [&](EventState& st) {
    st.attributes.clear();
    st.decoded.clear();
    st.decoded.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const xmlChar** a = attributes + 5 * i;
      std::string_view value(C(a[3]), static_cast<size_t>(a[4] - a[3]));
      // Without entity substitution the parser keeps "&" of a character
      // reference as "&#38;", which a tree would turn back into "&".
      if (value.find("&#38;") != std::string_view::npos) {
        std::string& plain = st.decoded.emplace_back();
        for (size_t at = 0; at < value.size();) {
          // "a&#38;b" becomes "a&b"; any other reference is kept as written.
          if (value.substr(at, 5) == "&#38;") {
            plain += '&';
            at += 5;
          } else {
            plain += value[at++];
          }
        }
        value = plain;
      }
      st.attributes.push_back({C(a[0]), value});
    }
    // The depth test throws inside handled, which stops the parse; parseFileEvents rethrows the
    // error.
    if (st.depth >= kMaxDepth) throw Error("文件“" + *st.path + "”" + tooDeep());
    // The root is reported at depth 0 and its children at 1.
    st.events->start(st.depth++, C(localname), st.attributes);
  });
}

void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  // An end reports the same depth its start did.
  handled(context, [&](EventState& st) { st.events->end(--st.depth); });
}

void onText(void* context, const xmlChar* text, int length) {
  handled(context, [&](EventState& st) {
    // Text carries the depth of the element that encloses it, as that element's start reported it.
    st.events->text(st.depth - 1, std::string_view(C(text), static_cast<size_t>(length)));
  });
}

}  // namespace

void parseFileEvents(const std::string& path, FileEvents& events) {
  ensureInit();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Error("文件“" + path + "”不存在");
  if (fs::file_size(path, ec) > kMaxTextBytes && !ec) throw tooLarge(path);
  xmlSAXHandler sax;
  // The default handlers still build a document shell in ctxt->myDoc, which is freed below.
  xmlSAXVersion(&sax, 2);  // the usual handlers for the rest (entities, the document shell)
  sax.startElementNs = onStart;
  sax.endElementNs = onEnd;
  sax.characters = onText;
  sax.cdataBlock = onText;
  // Nulled so that only the namespace-aware handlers report elements.
  sax.startElement = nullptr;
  sax.endElement = nullptr;
  FirstError err;
  EventState state;
  state.events = &events;
  state.path = &path;
  bool wellFormed = false;
  {
    ErrorCapture capture(err);
    xmlParserCtxtPtr ctxt = xmlCreateFileParserCtxt(path.c_str());
    if (!ctxt) throw Error("文件“" + path + "”无法打开");
    // Replaces the context's handler table with a copy of this one.
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt, kParseOptions);
    xmlParseDocument(ctxt);
    wellFormed = ctxt->wellFormed != 0 && !cutShort(ctxt);
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
  }
  // A handler's own exception takes precedence over any parse error.
  if (state.failure) std::rethrow_exception(state.failure);
  if (!wellFormed) throw Error(describe(path, err));
}

// ---- Reader -----------------------------------------------------------------

namespace {
void readerError(void* data, xmlErrorPtr err) { collectError(data, err); }
}  // namespace

// The error record is held by pointer, and that address is registered with the reader below.
Reader::Reader(const std::string& path) : path_(path), error_(std::make_unique<FirstError>()) {
  ensureInit();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Error("文件“" + path + "”不存在");
  if (fs::file_size(path, ec) > kMaxTextBytes && !ec) throw tooLarge(path);
  r_ = xmlReaderForFile(path.c_str(), nullptr, kParseOptions);
  if (!r_) throw Error("文件“" + path + "”无法打开");
  // The reader's own handler: set once, not around every read.
  xmlTextReaderSetStructuredErrorHandler(r_, readerError, error_.get());
}

Reader::~Reader() {
  if (r_) xmlFreeTextReader(r_);
}

void Reader::fail() const {
  // Works on a copy, so a later fail() starts again from what the reader's handler recorded.
  FirstError err = *error_;
  // A fault found while converting the input reaches the thread's channel,
  // not the reader's: the thread's last error names it.
  if (!err.seen) collectError(&err, xmlGetLastError());
  // The line the parser stopped on, for a fault that named none.
  if (err.line == 0) err.line = xmlTextReaderGetParserLineNumber(r_);
  throw parseError(path_, err);
}

// rc is 1 when a node was read, 0 at the end and negative on error. At the end, type_ becomes 0,
// so no is*() test matches.
bool Reader::advanced(int rc) {
  if (rc < 0) fail();
  type_ = rc == 1 ? xmlTextReaderNodeType(r_) : 0;
  if (type_ == XML_READER_TYPE_ELEMENT && depth() >= kMaxDepth) {
    noteError(*error_, tooDeep(), xmlTextReaderGetParserLineNumber(r_));
    fail();
  }
  return rc == 1;
}

bool Reader::read() { return advanced(xmlTextReaderRead(r_)); }

bool Reader::skip() { return advanced(xmlTextReaderNext(r_)); }

bool Reader::isStartElement() const { return type_ == XML_READER_TYPE_ELEMENT; }
bool Reader::isEndElement() const { return type_ == XML_READER_TYPE_END_ELEMENT; }
// True for <a/>, which produces no end element node.
bool Reader::isEmptyElement() const { return xmlTextReaderIsEmptyElement(r_) == 1; }
bool Reader::isText() const {
  return type_ == XML_READER_TYPE_TEXT || type_ == XML_READER_TYPE_CDATA;
}
int Reader::depth() const { return xmlTextReaderDepth(r_); }

std::string_view Reader::name() const {
  const xmlChar* n = xmlTextReaderConstLocalName(r_);
  return n ? std::string_view(C(n)) : std::string_view();
}

std::string_view Reader::value() const {
  const xmlChar* v = xmlTextReaderConstValue(r_);
  return v ? std::string_view(C(v)) : std::string_view();
}

std::string Reader::attribute(const char* name) const {
  xmlChar* v = xmlTextReaderGetAttribute(r_, X(name));
  if (!v) return {};
  std::string out = C(v);
  xmlFree(v);
  return out;
}

// Reads up to the matching end element and joins only text directly inside: <a>x<b>y</b>z</a>
// gives "xz". The reader then rests on that end element; an empty or non-start element returns at
// once without moving.
std::string Reader::elementText() {
  std::string text;
  if (!isStartElement() || isEmptyElement()) return text;
  const int start = depth();
  while (read()) {
    const int d = depth();
    if (isEndElement() && d == start) break;
    if (isText() && d == start + 1) text.append(value());
  }
  return text;
}

// Leaves the reader on the matching end element; returns without moving on an empty or non-start
// element.
void Reader::skipElement() {
  if (!isStartElement() || isEmptyElement()) return;
  const int start = depth();
  while (read())
    if (isEndElement() && depth() == start) return;
}

// The first attribute in stored order, whatever its name; empty when there is none.
std::string Reader::firstAttributeValue() const {
  xmlChar* v = xmlTextReaderGetAttributeNo(r_, 0);
  if (!v) return {};
  std::string out = C(v);
  xmlFree(v);
  return out;
}

}  // namespace quill::xml
