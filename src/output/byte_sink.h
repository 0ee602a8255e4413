// Where a writer's bytes go.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// Where written bytes go: a string, an output file, a library caller's sink. A sink
// that wants no more sets `stopped`; whoever feeds the writer then stops laying out
// lines (the writer itself hands every byte on).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;

  bool stopped = false;
};

// Appends to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

}  // namespace velmark
