#include "main/batch.h"

int main(int argc, char** argv) { return velmark::run_batch(argc, argv); }
