/*
 * Keeps one process-wide list of injected faults behind a mutex. InjectFault appends to it and
 * ClearInjectedFaults empties it. TakeInjectedFault removes and hands out the first fault that
 * matches an operation and identifier. The atomic flag tracks whether the list is non-empty, so
 * callers skip the lock when nothing is set.
 */
#ifndef _WIN32
#include "platform/dshow_fault_injection.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace korlan::dshow {
namespace {

struct SFaultTable {
    std::mutex mutex;
    std::vector<SInjectedFault> faults;
    std::atomic<bool> bAny{false}; // keeps the unfaulted path free of the lock
};

SFaultTable& Table() {
    static SFaultTable table;
    return table;
}

} // namespace

void InjectFault(const SInjectedFault& fault) {
    SFaultTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.faults.push_back(fault);
    table.bAny.store(true, std::memory_order_release);
}

void ClearInjectedFaults() {
    SFaultTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.faults.clear();
    table.bAny.store(false, std::memory_order_release);
}

bool TakeInjectedFault(EComOperation eOperation, REFGUID guid, SInjectedFault* pFault) {
    SFaultTable& table = Table();
    if (!table.bAny.load(std::memory_order_acquire)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto it = table.faults.begin(); it != table.faults.end(); ++it) {
        if (it->eOperation != eOperation || (it->guid != GUID_NULL && it->guid != guid)) {
            continue;
        }
        // A skip is consumed from the first matching fault and the search ends there, so later
        // matching faults are not counted down by the same call.
        if (it->nSkip > 0) {
            --it->nSkip;
            return false;
        }
        *pFault = *it;
        table.faults.erase(it);
        // The flag only drops to false when the last fault is taken.
        table.bAny.store(!table.faults.empty(), std::memory_order_release);
        return true;
    }
    return false;
}

} // namespace korlan::dshow
#endif // _WIN32
