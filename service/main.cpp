/*
 * Parses the command line, then prints help, runs the restrict-account subcommand, or runs the
 * service until SIGINT or SIGTERM. Exit status is 2 for a bad command line, 1 when the service
 * throws, and otherwise 0 or the subcommand's own status.
 */
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

#include "http/request_log.hpp"
#include "service.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  quorvel::Command command;
  try {
    command = quorvel::parse_command_line(args);
  } catch (const std::invalid_argument& error) {
    std::cerr << "quorvel-service: " << error.what() << "\n";
    return 2;
  }
  if (auto* help = std::get_if<quorvel::HelpCommand>(&command)) {
    std::cout << help->text;
    return 0;
  }
  if (auto* restrict = std::get_if<quorvel::RestrictAccountCommand>(&command)) {
    return quorvel::run_restrict_account(*restrict, std::cout, std::cerr);
  }

  // Block the stop signals before any thread starts so that only sigwait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writes to a closed socket then fail with an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    quorvel::Service service(std::get<quorvel::ServiceSettings>(std::move(command)));
    service.start();
    std::printf("listening on %s\n", service.origin().c_str());
    std::fflush(stdout);
    int received = 0;
    // Blocks the main thread until one of the blocked stop signals is pending.
    sigwait(&stop_signals, &received);
    quorvel::http::log_info("stopping");
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "quorvel-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
