/*
 * Hands the process's arguments to the run driver and returns its exit status.
 */
#include "driver/program.h"

int main(int argc, char** argv) { return dk::run_main(argc, argv); }
