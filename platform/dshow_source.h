// The source filter: a file opened with libavformat, one output pin per stream.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/dshow_filter.h"
#include "platform/file_identity.h"

struct AVFormatContext;
struct AVStream;

namespace korlan::dshow {

class CSourceFilter final : public CFilter {
public:
    ~CSourceFilter() override;

    // Opens the file; on failure the result is what the platform reports for such a file.
    static HRESULT Create(LPCWSTR pwszPath, CSourceFilter** ppFilter);

    size_t PinCount() const override { return m_apPins.size(); }
    CPin& PinAt(size_t nIndex) override { return *m_apPins[nIndex]; }

    AVFormatContext* Format() const { return m_pFormat; }
    // The file's identity before it was opened: the streams open it again only while it holds.
    const std::optional<SFileIdentity>& File() const { return m_File; }
    // True the first time only: until then the demuxer stands at the file's start.
    bool StartReading() { return std::exchange(m_bUnread, false); }
    // The stream behind one of this filter's pins, or NULL.
    AVStream* StreamOf(const CPin& pin) const;

private:
    CSourceFilter() = default;

    AVFormatContext* m_pFormat = nullptr;
    std::optional<SFileIdentity> m_File;
    bool m_bUnread = true;
    std::vector<std::unique_ptr<CPin>> m_apPins; // pin i carries stream i
};

} // namespace korlan::dshow
