// The null renderer: one input pin that accepts every frame and discards it.
#pragma once

#include "platform/dshow_filter.h"

namespace korlan::dshow {

class CNullRenderer final : public CFilter {
public:
    CNullRenderer() : m_Input(*this, PINDIR_INPUT) {}

    size_t PinCount() const override { return 1; }
    CPin& PinAt(size_t /*nIndex*/) override { return m_Input; }
    bool AcceptsInput(const CPin& /*in*/, const SVideoFormat& /*format*/) const override { return true; }

private:
    CPin m_Input;
};

} // namespace korlan::dshow
