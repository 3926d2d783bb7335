#pragma once
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/blocking_pool.hpp"

namespace quorvel::testing {

// Each task on a thread of its own, joined when the pool goes away.
class ThreadPerTaskPool : public bridge::BlockingPool {
 public:
  ~ThreadPerTaskPool() override {
    for (auto& thread : threads_) thread.join();
  }
  bool submit(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    ++submitted;
    threads_.emplace_back(std::move(task));
    return true;
  }
  std::atomic<int> submitted{0};

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

// A pool that has stopped taking work.
class RefusingPool : public bridge::BlockingPool {
 public:
  bool submit(std::function<void()>) override { return false; }
};

}  // namespace quorvel::testing
