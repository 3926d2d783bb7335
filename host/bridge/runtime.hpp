#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "bridge/blocking_pool.hpp"

namespace quorvel::bridge {

// A fixed set of threads taking tasks in order. Stopping drains nothing: queued tasks that
// have not started are dropped, running ones are joined.
class ThreadPool {
 public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Returns false once the pool is stopping.
  bool submit(std::function<void()> task);
  void stop();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// Where asynchronous host commands run: workers for the commands themselves and a separate
// blocking pool for the parts that wait on the user or the disk (save dialog, file writes,
// starting the opener), so a long dialog never starves other commands.
class Runtime : public BlockingPool {
 public:
  Runtime(std::size_t workers = 4, std::size_t blocking = 8);

  bool spawn(std::function<void()> task) { return workers_.submit(std::move(task)); }
  bool submit(std::function<void()> task) override { return blocking_.submit(std::move(task)); }

  // Runs `task` on the blocking pool and waits for its result on the calling worker.
  // Throws std::runtime_error when the pool has stopped; rethrows what the task threw.
  template <typename F>
  auto run_blocking(F task) -> std::invoke_result_t<F> {
    using Result = std::invoke_result_t<F>;
    auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
    auto future = packaged->get_future();
    if (!blocking_.submit([packaged] { (*packaged)(); })) {
      throw std::runtime_error("the blocking pool has stopped");
    }
    return future.get();
  }

  void stop();

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace quorvel::bridge
