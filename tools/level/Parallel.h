// Runs body(0) .. body(count - 1) on a few threads. The bodies must not
// depend on each other, so that the result is the same with any number of
// threads.
#pragma once
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace level {

// 0 means as many as the machine has, at most 8.
inline int threadCount(int wanted) {
    if (wanted > 0) return wanted;
    const int have = int(std::thread::hardware_concurrency());
    return std::max(1, std::min(have, 8));
}

template <class Body>
void parallelFor(int count, int threads, const Body& body) {
    const int n = std::min(threadCount(threads), std::max(count, 1));
    if (n <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    std::atomic<int> next(0);
    auto work = [&]() {
        for (int i = next++; i < count; i = next++) body(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace level
