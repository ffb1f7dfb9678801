#pragma once
#include <stdexcept>
#include <string>

namespace quill {

// A failure whose text is fit to be shown to the operator as it stands.
// Logic throws it; forms catch it at the event-handler boundary and show it
// in the application's error report.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace quill
