/*
 * Hands the command line to the platform and returns its result.
 */
#include "platform/app/App.h"

int main(int argc, char** argv) { return plat::RunMain(argc, argv); }
