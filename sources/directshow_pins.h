// Joining two filters of a DirectShow graph through their pins.
#pragma once

#include "Korlan.h"
#include "platform/dshow.h"

namespace korlan {

/// ConnectFilters' own failure when the first filter, its pin enumerator or a pin it hands out
/// is missing.
constexpr HRESULT kConnectFiltersMissing = -1000;

/// Hands out (referenced) the first input pin of pFilter, connected or not; E_FAIL when it has
/// none.
HRESULT GetPin(IBaseFilter* pFilter, IPin** ppPin, SignVideoLogProc pfnLog);

/// Connects the output pins of pFirst in turn, letting the graph insert what it needs, to the
/// first input pin of pSecond until one connects. Returns the first successful Connect result,
/// else the last refusal, or GetPin's S_OK when pFirst has no output pin at all.
HRESULT ConnectFilters(IGraphBuilder* pGraph, IBaseFilter* pFirst, IBaseFilter* pSecond, SignVideoLogProc pfnLog);

} // namespace korlan
