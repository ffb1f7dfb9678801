/*
 * Reads and rewrites the remembered window sizes file. readWindowSizes turns each Window element
 * into a WindowSize keyed by its Name, dropping entries with a blank name or a non-positive size.
 * storeWindowSize reads the current map, sets one entry and writes every entry back as a fresh
 * document saved whole through xml::Document::save.
 */
#include "store/window_sizes.h"

#include <charconv>
#include <exception>
#include <filesystem>

#include "store/xml.h"

namespace quill {

namespace {

// Parses the whole text as a decimal int. Empty text, any leftover character or a value out of
// range gives 0, which the caller treats as no size: "760" gives 760, but "760px" gives 0.
int number(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::map<std::string, WindowSize> readWindowSizes(const std::string& path) {
  std::map<std::string, WindowSize> out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return out;
  try {
    const xml::Document doc = xml::Document::load(path);
    for (const xml::Node& w : doc.root().children("Window")) {
      WindowSize size{number(w.attribute("Width")), number(w.attribute("Height")),
                      w.attribute("Maximised") == "1"};
      const std::string name = w.attribute("Name");
      if (!name.empty() && size.width > 0 && size.height > 0) out[name] = size;
    }
  } catch (const std::exception&) {
    // A damaged file only costs the remembered sizes.
  }
  return out;
}

void storeWindowSize(const std::string& path, const std::string& name, const WindowSize& size) {
  // Entries that failed the read checks are not in the map, so rewriting the file drops them. The
  // map keeps its keys sorted, so the file lists windows by name.
  std::map<std::string, WindowSize> sizes = readWindowSizes(path);
  sizes[name] = size;
  xml::Document doc = xml::Document::create("WindowSizes");
  for (const auto& [n, s] : sizes) {
    xml::Node w = doc.root().append("Window");
    w.setAttribute("Name", n);
    w.setAttribute("Width", std::to_string(s.width));
    w.setAttribute("Height", std::to_string(s.height));
    if (s.maximised) w.setAttribute("Maximised", "1");
  }
  doc.save(path);
}

}  // namespace quill
