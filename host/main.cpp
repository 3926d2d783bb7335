/*
 * Hands the process arguments to quorvel::app::run and returns its result.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { return quorvel::app::run(argc, argv); }
