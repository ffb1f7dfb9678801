#include "store/xml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "base/error.h"
#include "support/program_folder.h"

// Every umask() call of the program comes here (the executable's definition
// comes before the C library's), so a test can see whether a save sets it.
static std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask) {
  ++umaskCalls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace quill::xml {

using testing::ProgramFolder;

std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(Xml, KeepsEveryCharacterThroughGb2312) {
  ProgramFolder folder;
  const std::string text = "营业税 <&> € 😀 䶵 \"引号\"";
  Document doc = Document::create("INFO");
  doc.root().append("Name", text).setAttribute("Code", "税€&\"");
  doc.root().append("Empty", "");
  doc.save("out.xml");

  std::string bytes = ProgramFolder::read("out.xml");
  EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"GB2312\"?>")) << bytes;
  EXPECT_NE(bytes.find("&#8364;"), std::string::npos) << "a euro sign is no GB2312 character";
  EXPECT_NE(bytes.find("\xD3\xAA\xD2\xB5\xCB\xB0"), std::string::npos) << "营业税 in GB2312";

  Document back = Document::load("out.xml");
  EXPECT_EQ(back.encoding(), "GB2312");
  EXPECT_EQ(back.root().childText("Name"), text);
  EXPECT_EQ(back.root().child("Name").attribute("Code"), "税€&\"");
  EXPECT_TRUE(back.root().child("Empty"));
  EXPECT_EQ(back.root().childText("Missing"), "");
  // toText is UTF-8 but keeps naming the declared encoding.
  EXPECT_TRUE(back.toText().starts_with("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
  EXPECT_NE(back.toText().find("营业税"), std::string::npos);
}

TEST(Xml, KeepsTheDeclarationItWasLoadedWith) {
  ProgramFolder folder;
  ProgramFolder::write("a.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Accounts/>");
  Document doc = Document::load("a.xml");
  doc.root().append("User", "张三");
  doc.save("a.xml");
  std::string bytes = ProgramFolder::read("a.xml");
  EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes;
  EXPECT_NE(bytes.find("<Accounts>"), std::string::npos);
  EXPECT_NE(bytes.find("张三"), std::string::npos);
}

TEST(Xml, BadFilesNameTheFileAndLine) {
  ProgramFolder folder;
  ProgramFolder::write("bad.xml", "<?xml version=\"1.0\"?>\n<INFO>\n  <a>\n</INFO>\n");
  ProgramFolder::write("empty.xml", "");
  std::string bad = errorOf([] { Document::load("bad.xml"); });
  EXPECT_NE(bad.find("bad.xml"), std::string::npos) << bad;
  EXPECT_NE(bad.find("第 4 行"), std::string::npos) << bad;
  EXPECT_NE(errorOf([] { Document::load("empty.xml"); }).find("empty.xml"), std::string::npos);
  EXPECT_NE(errorOf([] { Document::load("none.xml"); }).find("none.xml"), std::string::npos);
  std::string streamed = errorOf([] {
    Reader r("bad.xml");
    while (r.read()) {
    }
  });
  EXPECT_NE(streamed.find("bad.xml"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("第 4 行"), std::string::npos) << streamed;
}

// A byte sequence the declared code page lacks is found while the input is
// converted, before the parser counts lines; the message names its line all
// the same, also when it lies beyond the first block converted.
TEST(Xml, AFaultInAGb2312TextNamesItsLine) {
  ProgramFolder folder;
  for (int badLine : {3, 4000}) {
    std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<INFO>\n";
    for (int line = 3; line < badLine; ++line) text += "<a>\xD3\xAA\xD2\xB5\xCB\xB0</a>\n";
    text += "<a>\xFF\xFE</a>\n</INFO>\n";
    ProgramFolder::write("gb.xml", text);
    const std::string expected = "第 " + std::to_string(badLine) + " 行";
    SCOPED_TRACE(expected);
    const std::string loaded = errorOf([] { Document::load("gb.xml"); });
    EXPECT_NE(loaded.find(expected), std::string::npos) << loaded;
    const std::string parsed = errorOf([&] { Document::parse(text, "gb.xml"); });
    EXPECT_NE(parsed.find(expected), std::string::npos) << parsed;
    const std::string streamed = errorOf([] {
      Reader r("gb.xml");
      while (r.read()) {
      }
    });
    EXPECT_NE(streamed.find(expected), std::string::npos) << streamed;
  }
}

// A text node larger than libxml2's default limit (10 MB) is read whole;
// the nesting stays bounded by our own check, with the line it is exceeded on.
TEST(Xml, LargeTextsAreReadWholeAndNestingIsBounded) {
  ProgramFolder folder;
  const std::string large(12 << 20, 'x');
  ProgramFolder::write("large.xml", "<r><a>" + large + "</a><b>after</b></r>");
  Document doc = Document::load("large.xml");
  EXPECT_EQ(doc.root().childText("a").size(), large.size());
  EXPECT_EQ(doc.root().childText("b"), "after");
  EXPECT_EQ(Document::parseText("<r><a>" + large + "</a></r>", "large").root().childText("a").size(),
            large.size());

  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<e>\n";
      close = "</e>" + close;
    }
    return open + close;
  };
  EXPECT_NO_THROW(Document::parse(nested(kMaxDepth), "deep"));
  ProgramFolder::write("deep.xml", nested(kMaxDepth + 1));
  for (const std::string& error :
       {errorOf([&] { Document::parse(nested(kMaxDepth + 1), "deep.xml"); }),
        errorOf([] { Document::load("deep.xml"); }), errorOf([] {
          Reader r("deep.xml");
          while (r.read()) {
          }
        })}) {
    EXPECT_NE(error.find("deep.xml"), std::string::npos) << error;
    EXPECT_NE(error.find("第 257 行，元素嵌套超过 256 层"), std::string::npos) << error;
  }
}

namespace {
// Records a parse's events as text: "<name ns>", the text, "</>".
struct Recorder : Events {
  std::string seen;
  std::string throwAt;
  void start(const StartTag& tag) override {
    if (tag.localName == throwAt) throw Error("stopped at " + throwAt);
    seen += "<" + std::string(tag.localName) + " " + std::string(tag.namespaceUri);
    if (tag.hasAttribute("type", "urn:x")) {
      const std::string_view type = tag.attribute("type", "urn:x");
      seen += " type=" + std::string(type) + "@" +
              std::string(tag.namespaceOf(type.substr(0, type.find(':'))));
    }
    if (tag.hasAttribute("id")) seen += " id=" + std::string(tag.attribute("id"));
    seen += ">";
  }
  void text(std::string_view piece) override { seen += piece; }
  void end() override { seen += "</>"; }
};
}  // namespace

TEST(Xml, ParsesEventsInOnePassAndStopsAtTheFirstFault) {
  Recorder r;
  parseEvents("<?xml version=\"1.0\"?><a xmlns=\"urn:a\" xmlns:x=\"urn:x\" xmlns:p=\"urn:p\">"
              "<b x:type=\"p:T\" id=\"i1\">1 &lt; 2<![CDATA[&]]></b><p:c xmlns:p=\"urn:q\" x:type=\"p:U\"/></a>",
              "t", r);
  EXPECT_EQ(r.seen, "<a urn:a><b urn:a type=p:T@urn:p id=i1>1 < 2&</><c urn:q type=p:U@urn:q></></>");

  // A text larger than the pieces it is fed in arrives whole.
  Recorder large;
  const std::string big(3 << 20, 'y');
  parseEvents("<r>" + big + "</r>", "t", large);
  EXPECT_EQ(large.seen, "<r >" + big + "</>");

  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"<a>\n<b>\n", "第 2 行，文本在根元素结束之前就结束了"},
      {"<a>\n<b></c></a>", "第 2 行"},
      {"", "不是有效的 XML 文件"},
      {"<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>&e;</a>", "第 1 行，不允许文档类型声明（DTD）"},
      {[] {
         std::string deep;
         for (int i = 0; i < 300; ++i) deep += "<e>";
         return deep;
       }(),
       "元素嵌套超过 256 层"},
  };
  for (const Case& c : cases) {
    Recorder any;
    try {
      parseEvents(c.text, "src", any);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const ParseError& e) {
      EXPECT_NE(std::string(e.what()).find("文件“src”"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.text << ": " << e.what();
    }
  }
  // A handler's exception ends the parse and reaches the caller as it was.
  Recorder stopping;
  stopping.throwAt = "c";
  EXPECT_EQ(errorOf([&] { parseEvents("<a><b/><c/><d/></a>", "t", stopping); }), "stopped at c");
  EXPECT_EQ(stopping.seen, "<a ><b ></>");
}

TEST(Xml, NeverExpandsEntitiesNorReadsOtherFiles) {
  ProgramFolder folder;
  ProgramFolder::write("secret.txt", "SECRET");
  const std::string path = (folder.root() / "secret.txt").string();
  ProgramFolder::write("evil.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" +
                                       path + "\"><!ENTITY i \"INNER\">]>\n<a>x&s;&i;</a>");
  Document doc = Document::load("evil.xml");
  EXPECT_EQ(doc.root().text(), "x");
  Reader r("evil.xml");
  std::string seen;
  while (r.read())
    if (r.isText()) seen += r.value();
  EXPECT_EQ(seen, "x");
}

TEST(Xml, RefusesTextXmlCannotHold) {
  Document doc = Document::create("r");
  EXPECT_THROW(doc.root().append("a", std::string("bell\x07")), Error);
  EXPECT_THROW(doc.root().append("a", std::string("\xC3")), Error);
  EXPECT_NO_THROW(doc.root().append("a", "tab\tand\nnewline"));

  // Each sequence at every position of a longer text, so that the fast paths
  // for ASCII words and Chinese characters meet it at every alignment.
  const struct {
    const char* sequence;
    bool storable;
  } cases[] = {
      {"\x07", false},          {"\x1F", false},           {"\xC3", false},
      {"\xE4\xB8", false},      {"\xE4\x41\x41", false},   {"\xED\xA0\x80", false},  // a surrogate
      {"\xE0\x80\x80", false},  {"\xEF\xBF\xBE", false},   {"\xF4\x90\x80\x80", false},
      {"\xC0\xAF", false},      {"\xE4\xB8\xAD", true},    {"\xED\x9F\xBF", true},
      {"\xEF\xBF\xBD", true},   {"\xF0\x9F\x98\x80", true}, {"\r\n\t", true},
      {"\x7F", true},
  };
  const std::string text = "营业税 Business tax 10000.00\n    ";
  for (const auto& c : cases)
    for (size_t at = 0; at <= text.size(); ++at) {
      std::string t = text;
      t.insert(at, c.sequence);
      const bool stored = [&] {
        try {
          doc.root().append("a", t);
          return true;
        } catch (const Error&) {
          return false;
        }
      }();
      // Inserting into the middle of a character breaks it: only check
      // positions between whole characters of the surrounding text.
      if ((static_cast<unsigned char>(text[at < text.size() ? at : 0]) & 0xC0) == 0x80) continue;
      EXPECT_EQ(stored, c.storable) << "at " << at << ": " << ::testing::PrintToString(t);
    }
}

TEST(Xml, SaveReplacesWholeAndLeavesNoTemporaryFiles) {
  ProgramFolder folder;
  Document doc = Document::create("r");
  doc.root().append("a", "1");
  doc.save("x.xml");
  doc.root().append("b", "2");
  doc.save("x.xml");
  EXPECT_EQ(Document::load("x.xml").root().childText("b"), "2");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 2) << "config.xml and x.xml only";
  EXPECT_NE(errorOf([&] { doc.save("no-such-folder/x.xml"); }).find("no-such-folder/x.xml"),
            std::string::npos);
}

// Setting the umask to read it, even for a moment, would give the files other
// threads create meanwhile the wrong mode: saves leave it alone.
TEST(Xml, SavesGiveTheUsualModesWithoutTouchingTheUmask) {
  ProgramFolder folder;
  const mode_t old = ::umask(027);
  ProgramFolder::write("private.xml", "<r/>");
  std::filesystem::permissions("private.xml", std::filesystem::perms(0600));
  ProgramFolder::write("shared.xml", "<r/>");
  std::filesystem::permissions("shared.xml", std::filesystem::perms(0664));

  const int before = umaskCalls;
  Document doc = Document::create("r");
  for (const char* name : {"new.xml", "private.xml", "shared.xml"}) doc.save(name);
  writeFileAtomically("bytes.xml", "<r/>");
  const int calls = umaskCalls - before;
  ::umask(old);

  EXPECT_EQ(calls, 0);
  struct Case {
    const char* file;
    unsigned mode;
  } cases[] = {{"new.xml", 0640}, {"bytes.xml", 0640}, {"private.xml", 0600}, {"shared.xml", 0664}};
  for (const Case& c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat(c.file, &st), 0) << c.file;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.file;
  }
}

TEST(Xml, StreamsNodesAndAttributes) {
  ProgramFolder folder;
  ProgramFolder::write("s.xml", "<r><t a=\"1\" b=\"2\">hi</t><e/></r>");
  Reader r("s.xml");
  ASSERT_TRUE(r.read());
  EXPECT_EQ(r.name(), "r");
  ASSERT_TRUE(r.read());
  EXPECT_EQ(r.depth(), 1);
  EXPECT_EQ(r.firstAttributeValue(), "1");
  EXPECT_EQ(r.attribute("b"), "2");
  ASSERT_TRUE(r.skip());
  EXPECT_EQ(r.name(), "e");
  EXPECT_TRUE(r.isEmptyElement());
}

}  // namespace quill::xml
