#pragma once
// What the dispatcher passes to commands with blocking parts (the save dialog, file writes,
// starting the opener): a pool whose threads may wait on the user or the disk for a long time
// without starving the command workers.
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace quorvel::bridge {

class BlockingPool {
 public:
  virtual ~BlockingPool() = default;
  // Runs `task` on one of the pool's threads. Returns false when the pool no longer takes work.
  virtual bool submit(std::function<void()> task) = 0;
};

// Runs `task` on the pool and waits for it on the calling thread. Throws std::runtime_error
// when the pool refuses the task; rethrows whatever the task threw. Either way the caller
// sees "the blocking task failed" as an exception.
template <typename F>
auto run_blocking(BlockingPool& pool, F task) -> std::invoke_result_t<F> {
  using Result = std::invoke_result_t<F>;
  auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
  auto future = packaged->get_future();
  if (!pool.submit([packaged] { (*packaged)(); })) {
    throw std::runtime_error("the blocking pool has stopped");
  }
  return future.get();
}

}  // namespace quorvel::bridge
