#include "signature/signature_file.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "platform/wide_path.h"
#include "signature/signature_record.h"

namespace korlan {
namespace {

struct SFileCloser {
    void operator()(FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<FILE, SFileCloser>;

// Size of an open file, or -1. 64-bit so that files of 4 GiB and more are not mistaken for
// small ones.
int64_t MeasureFile(FILE* pFile) {
#ifdef _WIN32
    if (_fseeki64(pFile, 0, SEEK_END) != 0) return -1;
    const int64_t nLength = _ftelli64(pFile);
    if (_fseeki64(pFile, 0, SEEK_SET) != 0) return -1;
#else
    if (fseeko(pFile, 0, SEEK_END) != 0) return -1;
    const int64_t nLength = ftello(pFile);
    if (fseeko(pFile, 0, SEEK_SET) != 0) return -1;
#endif
    return nLength;
}

bool WriteHeaderField(int32_t nValue, FILE* pFile) { return std::fwrite(&nValue, 4, 1, pFile) == 1; }

} // namespace

int32_t SaveSignatureFile(const SVideoSignature& video, const KorlanChar16* pwszFileName) {
    if (!video.pbData || video.cbData <= 0) return 0;
    FilePtr file(OpenWidePath(pwszFileName, "wb"));
    if (!file) return 0;
    if (!WriteHeaderField(video.nHeight, file.get()) || !WriteHeaderField(video.nWidth, file.get()) ||
        !WriteHeaderField(video.nDuration, file.get()))
        return 0;
    for (int32_t cbDone = 0; cbDone < video.cbData;) {
        const size_t cbWritten = std::fwrite(video.pbData + cbDone, 1, video.cbData - cbDone, file.get());
        if (cbWritten == 0) return 0;
        cbDone += static_cast<int32_t>(cbWritten);
    }
    // The stream buffers: a full disk may only show when the rest is flushed on closing.
    return std::fclose(file.release()) == 0 ? 1 : 0;
}

int32_t LoadSignatureFile(SVideoSignature& video, const KorlanChar16* pwszFileName) {
    ReleaseSignatureBlob(&video);
    FilePtr file(OpenWidePath(pwszFileName, "rb"));
    if (!file) return 0;
    const int64_t nLength = MeasureFile(file.get());
    if (nLength < kSignatureFileHeaderBytes || nLength > std::numeric_limits<int32_t>::max()) return 0;

    std::fread(&video.nHeight, 4, 1, file.get());
    std::fread(&video.nWidth, 4, 1, file.get());
    std::fread(&video.nDuration, 4, 1, file.get());

    const int32_t cbBlob = static_cast<int32_t>(nLength) - kSignatureFileHeaderBytes;
    if (cbBlob == 0) return 0;
    std::unique_ptr<uint8_t[]> blob(new (std::nothrow) uint8_t[cbBlob]);
    if (!blob) return 0;
    for (int32_t cbDone = 0; cbDone < cbBlob;) {
        // A read that returns nothing means the file ended early (or failed): the blob is
        // incomplete and is discarded.
        const size_t cbRead = std::fread(blob.get() + cbDone, 1, cbBlob - cbDone, file.get());
        if (cbRead == 0) return 0;
        cbDone += static_cast<int32_t>(cbRead);
    }
    video.pbData = blob.release();
    video.cbData = cbBlob;
    return 1;
}

} // namespace korlan
