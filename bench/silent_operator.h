#pragma once
// The operator of the benchmarks: it speaks to no one and answers Ok.
#include <string>

#include "base/operator.h"

namespace quill::bench {

class SilentOperator final : public Operator {
 public:
  Answer messageBox(const std::string&, const std::string&, int) override { return Answer::Ok; }
  void errorReport(const std::string&) override {}
};

}  // namespace quill::bench
