/*
 * Runs the context builder on a new POSIX thread whose stack is context_thread_stack_size and
 * waits for it to finish. Job carries the builder in and either the context or the error text back
 * out; run_job catches every exception, so none crosses the thread boundary. Any failure to set up
 * or start the thread aborts the process.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace quorvel::app {
namespace {

struct Job {
  const ContextBuilder* builder;
  std::optional<config::Context> context;
  std::string error;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  try {
    job->context = (*job->builder)();
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure";
  }
  return nullptr;
}

[[noreturn]] void abort_no_thread() {
  std::fputs("unable to create thread with 8MiB stack\n", stderr);
  std::abort();
}

}  // namespace

std::optional<config::Context> build_context_on_dedicated_thread(const ContextBuilder& builder,
                                                                 std::string& error) {
  Job job{&builder, std::nullopt, {}};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) abort_no_thread();
  if (pthread_attr_setstacksize(&attributes, context_thread_stack_size) != 0) {
    pthread_attr_destroy(&attributes);
    abort_no_thread();
  }
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, &run_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) abort_no_thread();
  // The join must come before job is read: the thread writes job's fields, and job lives on this
  // function's stack.
  pthread_join(thread, nullptr);
  error = job.error;
  return std::move(job.context);
}

}  // namespace quorvel::app
