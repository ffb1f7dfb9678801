#pragma once
// The XML layer that every store file goes through, over libxml2. Parsing
// never touches the network and never expands entities; a malformed file is an
// error naming the file and the line; saving is atomic and keeps the document's
// encoding declaration, writing characters the code page lacks as character
// references.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

struct _xmlNode;
struct _xmlDoc;
struct _xmlTextReader;

namespace quill::xml {

struct FirstError;

// The encoding every store file is declared with.
inline constexpr const char* kStoreEncoding = "GB2312";

// Bounds of every parse: the nesting of elements and the size of the text.
// Within them a text node may be as large as the text (libxml2's huge-text
// option), so a large dictionary in one SOAP value is read whole.
inline constexpr int kMaxDepth = 256;
inline constexpr std::uint64_t kMaxTextBytes = std::uint64_t{1} << 30;

// A text that is not well-formed XML, or whose parse the library stopped
// before its end. `line` is 0 when the parser named none.
class ParseError : public Error {
 public:
  ParseError(const std::string& text, int line, std::string detail)
      : Error(text), line(line), detail(std::move(detail)) {}
  int line;
  std::string detail;  // the parser's own words
};

// A non-owning handle to an element of a Document. An empty handle is false.
class Node {
 public:
  Node() = default;
  explicit Node(_xmlNode* n) : n_(n) {}
  explicit operator bool() const { return n_ != nullptr; }
  _xmlNode* raw() const { return n_; }

  std::string name() const;
  bool is(std::string_view name) const;

  // Concatenated text and CDATA children; entity references are not expanded.
  std::string text() const;
  // Replaces the content by one text node. Throws quill::Error for text that
  // XML cannot hold (invalid UTF-8, control characters).
  void setText(std::string_view text);

  // Element children, in document order.
  std::vector<Node> children() const;
  std::vector<Node> children(std::string_view name) const;
  Node firstChild() const;
  Node nextSibling() const;
  // First and last element child of that name, or an empty handle.
  Node child(std::string_view name) const;
  Node lastChild(std::string_view name) const;
  // Text of the first child of that name; empty text when it is absent.
  std::string childText(std::string_view name) const;

  std::string attribute(std::string_view name) const;
  bool hasAttribute(std::string_view name) const;
  std::string firstAttributeValue() const;
  void setAttribute(std::string_view name, std::string_view value);

  // Appends an element child, optionally with text, and returns it.
  Node append(std::string_view name);
  Node append(std::string_view name, std::string_view text);

  // Unlinks the element from its parent and frees it; the handle is then empty.
  void remove();

  // Namespaces, for documents that use them (SOAP messages).
  std::string localName() const { return name(); }
  std::string namespaceUri() const;
  // The namespace URI a prefix stands for at this element ("" for none).
  std::string namespaceOf(std::string_view prefix) const;
  // An attribute in a namespace, by local name.
  std::string attributeNs(std::string_view localName, std::string_view nsUri) const;
  bool hasAttributeNs(std::string_view localName, std::string_view nsUri) const;
  // Declares a namespace on this element.
  void declareNamespace(std::string_view prefix, std::string_view uri);
  // Puts this element in a namespace declared here or above.
  void setNamespace(std::string_view uri);
  void setAttributeNs(std::string_view localName, std::string_view uri, std::string_view value);

 private:
  void putText(std::string_view text);  // text already checked
  _xmlNode* n_ = nullptr;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads and parses a file. Throws quill::Error naming the file (and the line
  // for a parse error) when it is missing, unreadable or malformed, or has no
  // root element.
  static Document load(const std::string& path);
  // Parses a text; `source` names it in error messages.
  static Document parse(std::string_view text, const std::string& source);
  // Parses a text that is already Unicode (UTF-8), such as a material's
  // content taken from a SOAP message, whatever encoding its declaration
  // names. The document's encoding is then "UTF-8"; set the store encoding
  // before saving it.
  static Document parseText(std::string_view text, const std::string& source);
  // A new document with a root element and the given encoding declaration.
  static Document create(std::string_view rootName, std::string_view encoding = kStoreEncoding);

  Node root() const;
  // The encoding declaration as read or set; empty when there is none.
  std::string encoding() const;
  void setEncoding(std::string_view encoding);
  // The path or name the document was loaded from.
  const std::string& source() const { return source_; }

  // The bytes a save would write: indented, in the declared encoding.
  std::string serialize() const;
  // The document as UTF-8 text whose declaration still names the declared
  // encoding, as the content of a message or a text field holds it.
  std::string toText() const;
  // Writes to a temporary file in the target's folder and renames it over the
  // target, so the target is never half-written. Throws quill::Error on failure.
  void save(const std::string& path) const;

 private:
  explicit Document(_xmlDoc* d, std::string source);
  // Parses a text; a non-null `encoding` overrides its declaration.
  static Document parseMemory(std::string_view text, const std::string& source,
                              const char* encoding);
  // Takes a parse result: a document or a parse error naming `source`.
  static Document adopt(_xmlDoc* doc, void* parserContext, const std::string& source,
                        const FirstError& first);
  _xmlDoc* d_ = nullptr;
  std::string source_;
};

// A file written under a temporary name in the target's folder and renamed
// over the target on commit, after it is flushed to disk; the folder is then
// synced so the rename survives a power cut. Without commit the target is
// untouched and the temporary file is removed.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  void write(const char* data, size_t size);
  void commit();

 private:
  void flush();
  std::string path_;
  std::string temp_;
  std::string buffer_;  // small writes are gathered into larger ones
  int fd_ = -1;
  bool committed_ = false;
};

// While a batch lives on a thread, the atomic writes committed there leave the
// sync of their folder to it: files that share a folder (a material and its
// index) are each synced before their rename, and the folder once after the
// last rename, in place of once after each. Batches nest; each syncs its own.
class FolderSyncBatch {
 public:
  FolderSyncBatch();
  // Syncs what was not synced yet, quietly: a write that failed after an
  // earlier rename still leaves that rename durable.
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;
  // Syncs each folder written to since the last call; throws quill::Error
  // naming a file written there when a folder cannot be synced.
  void sync();

 private:
  friend class AtomicFile;
  void add(const std::string& folder, const std::string& path);
  FolderSyncBatch* outer_;
  std::vector<std::pair<std::string, std::string>> folders_;  // folder, a file written there
};

// Whether a file name is one of AtomicFile's temporary names: "." + the name of
// the XML file it was to replace + "." + a unique suffix. Such a file left in a
// folder is the remains of a write that never finished.
bool isTemporaryFileName(std::string_view name);
// Removes the temporary files a killed write left in a folder (only those,
// and only regular files); returns how many were removed.
size_t removeTemporaryFiles(const std::string& folder);

// Whether a text can be the name of an element.
bool isValidName(std::string_view name);

// Writes bytes to a file atomically: a temporary file in the same folder,
// flushed to disk, then renamed over the target.
void writeFileAtomically(const std::string& path, std::string_view bytes);
// Reads a whole file; throws quill::Error naming it when it cannot.
std::string readFile(const std::string& path);

// The start tag of an element met by parseEvents. Valid during the call only.
class StartTag {
 public:
  std::string_view localName;
  std::string_view namespaceUri;
  // An attribute by local name and namespace URI ("" for none); empty when absent.
  std::string_view attribute(std::string_view localName, std::string_view nsUri = {}) const;
  bool hasAttribute(std::string_view localName, std::string_view nsUri = {}) const;
  // The namespace URI a prefix stands for at this element ("" for none).
  std::string_view namespaceOf(std::string_view prefix) const;

 private:
  friend struct EventParser;
  const unsigned char** attributes_ = nullptr;  // libxml2's five pointers per attribute
  int attributeCount_ = 0;
  const std::vector<std::pair<std::string_view, std::string_view>>* scope_ = nullptr;  // prefix, URI
};

// What a streaming parse reports, in document order.
class Events {
 public:
  virtual ~Events() = default;
  virtual void start(const StartTag& tag) = 0;
  // Character data (text and CDATA) of the current element, in pieces.
  virtual void text(std::string_view piece) = 0;
  virtual void end() = 0;
};

struct EventParser;

// Parses a text in one pass as it arrives, piece by piece, without building a
// tree and without keeping what it has read. An exception thrown by a handler
// stops the parse and is rethrown by the call that fed the piece. Throws
// ParseError naming `source` when the text is malformed, has a document type
// declaration, nests deeper than kMaxDepth, is larger than kMaxTextBytes or
// (at finish) ends before its root element does.
class EventStream {
 public:
  EventStream(const std::string& source, Events& events);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  void feed(std::string_view piece);
  void finish();

 private:
  void start();
  std::unique_ptr<EventParser> p_;
  std::string head_;  // the first bytes, which tell the encoding
  std::uint64_t fed_ = 0;
};

// A whole text through an EventStream.
void parseEvents(std::string_view text, const std::string& source, Events& events);

// An attribute as a parse without a tree gives it: valid during the call only.
struct Attribute {
  std::string_view name;  // local name
  std::string_view value;
};

// The events of a parse that builds no tree, for large files read once from
// end to end. Names and texts are valid during the call only; a handler that
// throws stops the parse, and its exception comes out of parseEvents.
class FileEvents {
 public:
  virtual ~FileEvents() = default;
  // An element starts at `depth` (the root's is 0), with its attributes in
  // document order.
  virtual void start(int depth, std::string_view name, const std::vector<Attribute>& attributes) = 0;
  // Text or CDATA inside the element at `depth`, in one or more pieces.
  virtual void text(int depth, std::string_view text) = 0;
  virtual void end(int depth) = 0;
};
// Parses a file from end to end, as Document::load would (no network, no
// entities, blanks between elements dropped), and hands its events over.
// Throws quill::Error naming the file, and the line of a parse error, when it
// is missing or malformed; the events before the fault have been handed over.
void parseFileEvents(const std::string& path, FileEvents& events);

// A forward-only streaming reader for large files that are only read.
class Reader {
 public:
  explicit Reader(const std::string& path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Advances to the next node; false at the end. Throws quill::Error naming
  // the file and line when the file is malformed.
  bool read();
  // Skips the current element's subtree; the reader then stands on the node
  // after it (already read). Returns false at the end.
  bool skip();

  bool isStartElement() const;
  bool isEndElement() const;
  bool isEmptyElement() const;
  bool isText() const;  // text or CDATA
  int depth() const;
  // The local name of the current node; valid until the next read.
  std::string_view name() const;
  // The value of a text node; valid until the next read.
  std::string_view value() const;
  std::string attribute(const char* name) const;
  std::string firstAttributeValue() const;
  // The text of the element the reader stands on (its own text children);
  // leaves the reader on the element's end, or on the element when it is empty.
  std::string elementText();
  // Moves to the end of the element the reader stands on, past its subtree.
  void skipElement();

 private:
  [[noreturn]] void fail() const;
  bool advanced(int rc);  // the result of a step: checked, the node's type taken
  _xmlTextReader* r_ = nullptr;
  std::string path_;
  std::unique_ptr<FirstError> error_;
  int type_ = 0;
};

}  // namespace quill::xml
