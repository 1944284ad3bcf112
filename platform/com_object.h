// Helpers shared by this library's own COM objects (other platforms only).
#pragma once

#include <atomic>
#include <new>

#include "platform/com_base.h"

namespace korlan::com {

// One reference count for all interfaces of an object; the object deletes itself at zero.
class CRefCounted {
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;
    virtual ~CRefCounted() = default;

    ULONG AddRefObject() { return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG ReleaseObject() {
        const ULONG nLeft = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (nLeft == 0) {
            delete this;
        }
        return nLeft;
    }

private:
    std::atomic<ULONG> m_nRefs{0};
};

// Writes a referenced interface pointer to *ppv.
template <class TInterface>
HRESULT HandOut(TInterface* pInterface, void** ppv) {
    pInterface->AddRef();
    *ppv = pInterface;
    return S_OK;
}

// Runs one COM call body; an exception never crosses the interface.
template <class TBody>
HRESULT GuardComCall(TBody&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace korlan::com
