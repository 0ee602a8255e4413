/* md4c_html_driver FILE: the peer row of compare.sh. Renders one Markdown file to
 * HTML with Debian's libmd4c-html, written to standard output through one 64 KiB
 * buffer, the way velmark writes its output. */
#include <md4c-html.h>
#include <stdio.h>
#include <stdlib.h>

static char buffer[64 * 1024];
static size_t used;

static void put(const MD_CHAR* text, MD_SIZE size, void* unused) {
  (void)unused;
  if (size > sizeof buffer - used) {
    fwrite(buffer, 1, used, stdout);
    used = 0;
    if (size > sizeof buffer) {
      fwrite(text, 1, size, stdout);
      return;
    }
  }
  for (MD_SIZE i = 0; i < size; ++i) buffer[used + i] = text[i];
  used += size;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) return 1;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char* text = malloc((size_t)size + 1);
  if (text == NULL || fread(text, 1, (size_t)size, file) != (size_t)size) return 1;
  fclose(file);
  const int failed = md_html(text, (MD_SIZE)size, put, NULL, MD_DIALECT_GITHUB, 0);
  fwrite(buffer, 1, used, stdout);
  free(text);
  return failed != 0 || fflush(stdout) != 0;
}
