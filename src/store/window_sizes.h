#pragma once
// The sizes the operator last gave the client's windows, kept for the next
// start in the program folder's windows.xml:
//   <WindowSizes><Window Name="TBusinessTaxForm" Width="1200" Height="760"/></WindowSizes>
#include <map>
#include <string>

namespace quill {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool maximised = false;
};

inline constexpr const char* kWindowSizesFile = "windows.xml";

// The stored sizes by window name. A missing or unreadable file, and any
// entry without a positive width and height, is as if nothing were stored:
// a window then opens at its own size.
std::map<std::string, WindowSize> readWindowSizes(const std::string& path);
// Stores one window's size, keeping the others (written whole, atomically).
void storeWindowSize(const std::string& path, const std::string& name, const WindowSize& size);

}  // namespace quill
