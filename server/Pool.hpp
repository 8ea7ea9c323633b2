#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace server {

// At most `size` connections, opened on first need; a lease waits for a free one. A
// connection found broken is dropped and a fresh one opened by the next lease.
template <typename C>
class Pool {
  public:
    Pool(int size, std::function<std::unique_ptr<C>()> open) : size_(size), open_(std::move(open)) {}

    std::unique_ptr<C> Lease() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || open_count_ < size_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        ++open_count_;
        lock.unlock();
        try {
            return open_();
        } catch (...) {
            Drop();
            throw;
        }
    }
    void Return(std::unique_ptr<C> c) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(c));
        }
        freed_.notify_one();
    }
    void Drop() {
        {
            std::lock_guard lock(mutex_);
            --open_count_;
        }
        freed_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<C>> idle_;
    int size_;
    int open_count_ = 0;
    std::function<std::unique_ptr<C>()> open_;
};

}  // namespace server
