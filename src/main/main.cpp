#include "main/batch.h"
#include "system/render_width.h"
#include "system/start_up.h"

int main(int argc, char** argv) {
  // A run ended by a signal kills its width queries' "tput" groups too.
  velmark::prepare_process(velmark::kill_width_queries);
  return velmark::run_batch(argc, argv);
}
