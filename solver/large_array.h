#pragma once
// The grid's arrays at a million nodes are 8 MB each, and a run touches about ten of them once: in
// pages of 4 KB that is some twenty thousand page faults, about a fifth of a Newton run's time on a
// virtual machine. Asking the kernel for transparent huge pages on such an array before its first
// touch lets it back 2 MB at a fault. Only advice: the values, and where the system gives no huge
// pages (or this is not Linux), the behaviour, are the same. Private to the solver library.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace solver {

// Arrays below this size keep the default: a huge page would cover more than they hold.
inline constexpr std::size_t HugePageAdviceBytes = std::size_t{4} << 20;

// Advises huge pages for the whole pages inside [data, data + bytes).
inline void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < HugePageAdviceBytes)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice: a refusal changes nothing
#else
    (void)data;
    (void)bytes;
#endif
}

// v.resize(n), with the advice given to a new allocation before resize's fill first touches it.
template <class T>
void ResizeLarge(std::vector<T>& v, std::size_t n) {
    if (v.capacity() < n) {
        v.reserve(n);
        AdviseHugePages(v.data(), n * sizeof(T));
    }
    v.resize(n);
}

// An array whose every entry is written before it is read, so it is not filled first
// (std::make_unique_for_overwrite, which the browser build's C++ library lacks), with the advice.
inline std::unique_ptr<double[]> UninitializedArray(std::size_t n) {
    std::unique_ptr<double[]> array(new double[n]);
    AdviseHugePages(array.get(), n * sizeof(double));
    return array;
}

}  // namespace solver
