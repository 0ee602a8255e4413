/* io_floor INPUT BYTES OUTPUT: the floor row of compare.sh. Reads INPUT whole, as
 * velmark does, and writes BYTES bytes (the size of velmark's output for it) to
 * OUTPUT, 64 KiB at a time: what any converter of this input must at least do. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  static char chunk[64 * 1024];
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  char* text = NULL;
  size_t size = 0;
  for (;;) {
    text = realloc(text, size + sizeof chunk);
    if (text == NULL) return 1;
    const ssize_t got = read(in, text + size, sizeof chunk);
    if (got < 0) return 1;
    if (got == 0) break;
    size += (size_t)got;
  }
  close(in);
  const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  unsigned long long left = strtoull(argv[2], NULL, 10);
  memset(chunk, 'x', sizeof chunk);
  while (left > 0) {
    const size_t part = left < sizeof chunk ? (size_t)left : sizeof chunk;
    if (write(out, chunk, part) != (ssize_t)part) return 1;
    left -= part;
  }
  free(text);
  return close(out) != 0;
}
