// Session documents from arbitrary bytes: the reader must stay inside the file, never hang
// and never crash, whatever the header and chunk lengths say.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/XDocument.h"
#include "core/XMessage.h"

namespace {

class WalkingDocument : public XDocument {
public:
    using XDocument::XDocument;
    XResult LoadMessageChunk(XMessage* message, int32 id) override {
        message->CountFields();
        return XDocument::LoadMessageChunk(message, id);
    }
    XResult LoadRawChunk(XDataStream* data, int32 id, int32 size) override {
        uint8 buffer[64];
        data->Read(buffer, size < 64 ? static_cast<uint32>(size) : 64u);
        return XDocument::LoadRawChunk(data, id, size);
    }
};

const std::string& FuzzPath() {
    static const std::string path = "/tmp/th_documents_fuzz_" + std::to_string(getpid()) + ".bin";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(FuzzPath().c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    WalkingDocument doc(FuzzPath().c_str());
    (void)doc.Load();  // fuzzed bytes: a refusal is a valid answer
    XMessage header;
    XDocument reader(FuzzPath().c_str());
    (void)reader.ReadHeader(&header);  // fuzzed bytes: a refusal is a valid answer
    header.CountFields();
    return 0;
}
