// The render behind the public calls: the simplification it makes a line at a time,
// and its limit on the columns it adds.
#include "api/render_document.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markdown/simplify.h"

namespace velmark {
namespace {

std::string streamed(std::string_view document, std::size_t width, bool simplify) {
  std::string out;
  StringSink sink(out);
  EXPECT_EQ(render_document(document, width, simplify, sink), RenderError::None);
  return out;
}

// The render simplifies a line at a time, and reads tables and code blocks again
// after measuring them; it must give the bytes of the simplified text rendered as
// it is, at every width where layout changes behaviour.
TEST(RenderDocument, SimplifiesALineAtATimeAsTheWholeText) {
  const std::string_view documents[] = {
      "",
      "\n\n",
      "no line feed at the end",
      "crlf\r\nlines\r\nlast\r",
      "    code\n```sh\nfenced <b>x</b> [y]\n\n```\n```\nnext block\n```\n\tafter\n# end\n",
      "```\nunclosed fence\n| not | a table |\n",
      "| a | b |\n|:-|-:|\n| a cell much wider than its column | b |\n| * item | > quote |\n|\n\n|x|\n",
      "|---|:--|\n|||\n| one |\n|---|---|---|---|---|---|\n",
      "|\n|\n",
      "    wide code line ab cdefghij klmnop\n    z\n|t|\n    y\n",
      "* **Name** (target) - a description that wraps somewhere\n   * deep item text\n> quoted text that "
      "runs long\n",
      "# Title <img src=x>\n[link](url) and <a>tag</a> [x] <br>\n---\n***\n",
      "a last line that simplifies to nothing\n<b>",
      "<b>",
  };
  for (std::string_view document : documents) {
    for (std::size_t width : {0U, 1U, 2U, 3U, 4U, 5U, 7U, 9U, 13U, 25U, 80U, 300U}) {
      EXPECT_EQ(streamed(document, width, true), streamed(simplified_text(document), width, false))
          << width << ": " << document;
    }
  }
}

// Past the limit nothing more is written; the library's calls have their limit at
// 256 Mi columns, the test a small one.
TEST(RenderDocument, PassingTheLimitWritesNothingMore) {
  const std::string_view document = "short\n---\n---\nafter\n";  // 20 columns of rules at 10
  std::string over;
  StringSink over_sink(over);
  EXPECT_EQ(render_document(document, 10, false, over_sink, 15), RenderError::FileTooLarge);
  EXPECT_EQ(over.find("after"), std::string::npos);
  std::string within;
  StringSink within_sink(within);
  EXPECT_EQ(render_document(document, 10, false, within_sink, 20), RenderError::None);
  EXPECT_NE(within.find("after"), std::string::npos);
}

}  // namespace
}  // namespace velmark
