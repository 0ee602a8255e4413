#include "main/batch.h"
#include "main/start_up.h"

int main(int argc, char** argv) {
  velmark::prepare_process();
  return velmark::run_batch(argc, argv);
}
