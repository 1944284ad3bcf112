/*
 * Finds a filter's first input pin and joins two filters by offering each output pin of the first
 * to the graph's Connect against that pin. ConnectFilters gets the target pin through GetPin, then
 * walks the first filter's pin enumerator until one Connect succeeds. Each interface it obtains is
 * released on every exit, exceptions included; only GetPin passes a reference out, in *ppPin.
 */
#include "sources/directshow_pins.h"

#include "platform/wide_format.h"
#include "sources/directshow_support.h"

namespace korlan {

namespace {

// A pin that cannot tell its direction keeps the value given here: GetPin then does not take
// it as an input pin, ConnectFilters does not try it as an output pin.
PIN_DIRECTION DirectionOf(IPin* pPin, PIN_DIRECTION eUnknown) {
    PIN_DIRECTION eDirection = eUnknown;
    pPin->QueryDirection(&eDirection);
    return eDirection;
}

} // namespace

HRESULT GetPin(IBaseFilter* pFilter, IPin** ppPin, SignVideoLogProc pfnLog) {
    if (pFilter == nullptr || ppPin == nullptr) {
        return E_POINTER;
    }
    IEnumPins* pEnum = nullptr;
    IPin* pPin = nullptr;
    try {
        // An enumerator handed out as NULL with a success result counts as a failure too.
        if (FAILED(pFilter->EnumPins(&pEnum)) || pEnum == nullptr) {
            SafeRelease(pEnum);
            return E_FAIL;
        }
        // A NULL pin handed out with S_OK ends the search like the end of the pins.
        while (pEnum->Next(1, &pPin, nullptr) == S_OK && pPin != nullptr) {
            if (DirectionOf(pPin, PINDIR_OUTPUT) == PINDIR_INPUT) {
                SafeRelease(pEnum);
                *ppPin = pPin; // the reference passes to the caller
                return S_OK;
            }
            // Released before the next Next call overwrites pPin.
            SafeRelease(pPin);
        }
        SafeRelease(pEnum);
        return E_FAIL;
    } catch (...) {
        SafeRelease(pPin);
        SafeRelease(pEnum);
        LogQuietly(pfnLog, KORLAN_WIDE("SignVideoCalc:GetPin: EXCEPTION\n"));
        return E_FAIL;
    }
}

HRESULT ConnectFilters(IGraphBuilder* pGraph, IBaseFilter* pFirst, IBaseFilter* pSecond, SignVideoLogProc pfnLog) {
    if (pGraph == nullptr) {
        return E_POINTER;
    }
    IPin* pIn = nullptr;
    IEnumPins* pEnum = nullptr;
    IPin* pOut = nullptr;
    try {
        // pIn is referenced from here on and released on every later exit.
        HRESULT hr = GetPin(pSecond, &pIn, pfnLog);
        if (FAILED(hr)) {
            return hr;
        }
        if (pFirst == nullptr) {
            LogFormatted(pfnLog, KORLAN_WIDE("SignVideoCalc:ConnectFilters: pFirst==NULL\n"));
            SafeRelease(pIn);
            return kConnectFiltersMissing;
        }
        // The result is not checked; a NULL enumerator is what refuses the filter.
        pFirst->EnumPins(&pEnum);
        if (pEnum == nullptr) {
            LogFormatted(pfnLog, KORLAN_WIDE("SignVideoCalc:ConnectFilters: pEnum==NULL\n"));
            SafeRelease(pIn);
            return kConnectFiltersMissing;
        }
        // hr still holds GetPin's S_OK until a Connect runs, so a first filter without output pins
        // returns S_OK.
        while (pEnum->Next(1, &pOut, nullptr) == S_OK) {
            if (pOut == nullptr) {
                LogFormatted(pfnLog, KORLAN_WIDE("SignVideoCalc:ConnectFilters: pOut==NULL\n"));
                SafeRelease(pEnum);
                SafeRelease(pIn);
                return kConnectFiltersMissing;
            }
            if (DirectionOf(pOut, PINDIR_INPUT) == PINDIR_OUTPUT) {
                // A refusal stays in hr and the loop tries the next pin; a success breaks out with
                // pOut still referenced.
                hr = pGraph->Connect(pOut, pIn);
                if (SUCCEEDED(hr)) {
                    break;
                }
            }
            SafeRelease(pOut);
        }
        // Releases the pin the loop broke on after a successful Connect.
        SafeRelease(pOut);
        SafeRelease(pEnum);
        SafeRelease(pIn);
        return hr;
    } catch (...) {
        SafeRelease(pOut);
        SafeRelease(pEnum);
        SafeRelease(pIn);
        LogQuietly(pfnLog, KORLAN_WIDE("SignVideoCalc:ConnectFilters: EXCEPTION\n"));
        return E_FAIL;
    }
}

} // namespace korlan
