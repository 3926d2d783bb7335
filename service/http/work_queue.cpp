/*
 * Runs posted jobs on a fixed set of threads that take them from one deque under a mutex and sleep
 * on a condition variable while it is empty. stop() sets a flag under the same mutex, so post()
 * drops new jobs, workers exit, and the destructor joins them.
 */
#include "http/work_queue.hpp"

#include <exception>

#include "http/request_log.hpp"

namespace quorvel::http {

WorkQueue::WorkQueue(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() { stop(); }

void WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkQueue::run() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Checked before taking a job, so once stopping is set no queued job starts.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& error) {
      // A failed job is logged and the worker moves on to the next one.
      log_error(std::string("request handler failed: ") + error.what());
    }
  }
}

}  // namespace quorvel::http
