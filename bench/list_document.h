// A generated Markdown document shaped like a large curated list: a title and
// introduction, then sections of bullets with bold names, links and descriptions,
// nested bullets, the odd table, code block and rule, and now and then lines in
// Japanese, Chinese and Korean with emoji. Deterministic, so runs compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmark {

// Builds a document of at least `approx_bytes` bytes (it stops after the section
// that crosses the size). The text is as it looks after the link rewrite: link
// texts in "**", targets in plain parentheses.
inline std::string make_list_document(std::size_t approx_bytes) {
  constexpr std::string_view NAMES[] = {"Aurora",  "Basalt", "Cobalt", "Driftwood", "Ember",   "Fjord",
                                        "Granite", "Harbor", "Indigo", "Juniper",   "Kestrel", "Lumen"};
  constexpr std::string_view WORDS[] = {"fast",     "small",   "library", "for",     "parsing",   "terminal",
                                        "with",     "support", "of",      "Unicode", "tables",    "and",
                                        "a",        "simple",  "API",     "written", "in",        "modern",
                                        "portable", "tool",    "async",   "network", "zero-copy", "streams"};
  constexpr std::string_view LICENSES[] = {"MIT", "BSD", "Apache2", "GPL3", "Boost"};

  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;  // a fixed LCG keeps the text identical across runs
    return (seed >> 8) % bound;
  };
  const auto add_words = [&](std::string& out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out += WORDS[next(std::size(WORDS))];
    }
  };

  std::string out;
  out.reserve(approx_bytes + 4096);
  out += "# Awesome Generated List\n\n";
  out += "> A curated list of *things*, kept **up to date** by `contributors`.\n\n";
  out += "## Contents\n\n";

  for (std::size_t section = 0; out.size() < approx_bytes; ++section) {
    out += "## Section ";
    out += std::to_string(section);
    out += "\n\n";
    add_words(out, 12 + next(20));
    out += ".\n\n";

    const std::uint32_t items = 10 + next(30);
    for (std::uint32_t item = 0; item < items; ++item) {
      const bool nested = next(6) == 0;
      out += nested ? "  * **" : "* **";
      const std::string_view name = NAMES[next(std::size(NAMES))];
      out += name;
      out += std::to_string(item);
      out += "** (https://example.com/";
      out += name;
      out += '/';
      out += std::to_string(section * 100 + item);
      out += ") - ";
      add_words(out, 5 + next(15));
      if (next(4) == 0) out += " `cli`";
      if (next(5) == 0) out += " ~~deprecated~~";
      out += ". **";
      out += LICENSES[next(std::size(LICENSES))];
      out += "** \n";
    }
    out += '\n';

    if (section % 4 == 1) {
      out += "| Name | Stars | Description |\n|:-----|------:|:-----------:|\n";
      for (std::uint32_t row = 0; row < 6; ++row) {
        out += "| **";
        out += NAMES[next(std::size(NAMES))];
        out += "** | ";
        out += std::to_string(next(50000));
        out += " | ";
        add_words(out, 4 + next(6));
        out += " |\n";
      }
      out += '\n';
    }
    if (section % 3 == 0) {
      // Lines in other scripts and with emoji, which take the slower measuring path.
      out +=
          "* **\u65E5\u672C\u8A9E** (https://example.jp/nihongo) - \u65E5\u672C\u8A9E\u306E"
          "\u30C6\u30AD\u30B9\u30C8\u3092\u6271\u3046\u30E9\u30A4\u30D6\u30E9\u30EA\u3002 "
          "\U0001F680 fast \U0001F600\n";
      out +=
          "* **\u4E2D\u6587** - \u8FD9\u662F\u4E00\u4E2A\u7528\u4E8E\u89E3\u6790\u7EC8\u7AEF"
          "\u6587\u672C\u7684\u5C0F\u5DE5\u5177\uFF0C\u652F\u6301\u8868\u683C\u548C"
          "\u989C\u8272\u3002 \u2728 \U0001F468\u200D\U0001F469\u200D\U0001F467\n";
      out +=
          "* **Caf\u00E9** - na\u00EFve r\u00E9sum\u00E9 \u2014 stra\u00DFe \u00FCber \u2764\uFE0F "
          "\uD55C\uAD6D\uC5B4 \uC9C0\uC6D0\n\n";
    }
    if (section % 5 == 2) {
      out += "```sh\n$ make install PREFIX=/usr/local\n$ tool --help | less\n```\n\n";
    }
    if (section % 7 == 3) out += "---\n\n";
  }
  return out;
}

}  // namespace velmark
