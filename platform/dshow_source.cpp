/*
 * Opens a media file with libavformat for the source filter and gives it one output pin per stream
 * found. Create records the file's identity before opening it, so it matches the file as it was
 * first seen. StreamOf maps a pin back to its stream by position.
 */
#ifndef _WIN32
#include "platform/dshow_source.h"

#include <errno.h>

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/wide_path.h"

namespace korlan::dshow {
namespace {

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u); // from the platform's ERROR_FILE_NOT_FOUND

// ENOENT and ENOTDIR become file-not-found, EACCES and EPERM access-denied, ENOMEM out-of-memory,
// and every other error an unsupported stream.
HRESULT OpenErrorToResult(int nError) {
    switch (nError) {
        case AVERROR(ENOENT):
        case AVERROR(ENOTDIR): return kFileNotFound;
        case AVERROR(EACCES):
        case AVERROR(EPERM): return E_ACCESSDENIED;
        case AVERROR(ENOMEM): return E_OUTOFMEMORY;
        default: return VFW_E_UNSUPPORTED_STREAM;
    }
}

} // namespace

CSourceFilter::~CSourceFilter() { avformat_close_input(&m_pFormat); }

// On any failure the unique_ptr deletes the partly built filter, whose destructor closes the
// context, and *ppFilter stays NULL.
HRESULT CSourceFilter::Create(LPCWSTR pwszPath, CSourceFilter** ppFilter) {
    *ppFilter = nullptr;
    std::unique_ptr<CSourceFilter> pFilter(new CSourceFilter());
    const std::string path = Utf16ToUtf8(pwszPath);
    pFilter->m_File = IdentifyFile(path.c_str());
    int nResult = avformat_open_input(&pFilter->m_pFormat, path.c_str(), nullptr, nullptr);
    if (nResult < 0) {
        return OpenErrorToResult(nResult);
    }
    nResult = avformat_find_stream_info(pFilter->m_pFormat, nullptr);
    if (nResult < 0) {
        return OpenErrorToResult(nResult);
    }
    for (unsigned i = 0; i < pFilter->m_pFormat->nb_streams; ++i) {
        pFilter->m_apPins.push_back(std::make_unique<CPin>(*pFilter, PINDIR_OUTPUT));
    }
    *ppFilter = pFilter.release();
    return S_OK;
}

// Linear search: the pin at index i of m_apPins stands for stream i.
AVStream* CSourceFilter::StreamOf(const CPin& pin) const {
    for (size_t i = 0; i < m_apPins.size(); ++i) {
        if (m_apPins[i].get() == &pin) {
            return m_pFormat->streams[i];
        }
    }
    return nullptr;
}

} // namespace korlan::dshow
#endif // _WIN32
