// Renders a README to standard output the way velmark renders it into a file:
//
//   velmark-embed [--width N] README.md
//
// The width is N when given, else the terminal's (standard output, then standard
// input), else 80 columns.
#include <sys/ioctl.h>
#include <unistd.h>
#include <velmark/velmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::uint16_t terminal_width() {
  for (const int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    winsize size{};
    // The call fails on a descriptor that is not a terminal, and a terminal may report zero
    // columns; either way the next descriptor is tried.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
  return 80;
}

int usage() {
  std::fputs("usage: velmark-embed [--width N] README.md   (N from 0 to 65535)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  // -1 marks a width not given, since 0 is accepted.
  long width = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--width" && i + 1 < argc) {
      char* end = nullptr;
      width = std::strtol(argv[++i], &end, 10);
      // An empty value needs its own test: strtol leaves end on the terminator, just as after a
      // full parse. "80x" stops at the x and is refused. The upper bound keeps the later cast to
      // 16 bits exact.
      if (*argv[i] == '\0' || *end != '\0' || width < 0 || width > 65535) return usage();
    } else if (path == nullptr && !arg.starts_with("-")) {
      path = argv[i];
    } else {
      // A second path, an unknown option and a final --width without a value all end here.
      return usage();
    }
  }
  if (path == nullptr) return usage();

  std::ifstream file(path, std::ios::binary);
  const std::string markdown{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A failed open sets failbit without eofbit and reads as empty text, so this test tells it from
  // an empty file.
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "velmark-embed: cannot read %s\n", path);
    return 1;
  }

  const velmark::RenderOptions options{
      .width = width >= 0 ? static_cast<std::uint16_t>(width) : terminal_width(), .simplify_readme = true};
  auto write = [](std::string_view bytes) noexcept {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  };
  const velmark::RenderError error = velmark::render_to_sink(markdown, options, velmark::make_sink(write));
  if (error != velmark::RenderError::None) {
    const std::string_view message = velmark::error_message(error);
    std::fprintf(stderr, "velmark-embed: %s: %.*s\n", path, static_cast<int>(message.size()), message.data());
    return 1;
  }
  // fwrite may only have filled the buffer, so a failed write can first show here.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
