/*
 * Puts the framework's file interface on a pair of JUCE streams, one for reading and one for
 * writing, held by a single object. Open settles what happens to a present, missing or truncated
 * file and then makes the streams its flags ask for; until it succeeds, the other calls do nothing
 * and answer zero or an error. Seek and Position work on the input stream when there is one, and
 * on the output stream otherwise. Close drops both streams, after which the object can be opened
 * again.
 */
#include "juce/views/XJuceFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>

#include "core/XFile.h"
#include "platform/Paths.h"

inline namespace juce_edition {

namespace {

constexpr int kOutputBufferSize = 32768;

// JUCE takes host paths only.
juce::File HostFile(const char* path) {
    // A null path is treated as the empty one, so fromUTF8 is not handed a null pointer.
    return juce::File(juce::String::fromUTF8(platform::ToHostPath(path ? path : "").c_str()));
}

class JuceFileStreams : public XFileStreams {
public:
    XResult Open(const char* path, uint32 flags, bool autoFlush) override {
        if (IsOpen()) return kXErrFailed;
        fFile = HostFile(path);
        fAutoFlush = autoFlush;
        // A folder is never opened, and never deleted to make room for a file.
        if (fFile.isDirectory()) return kXErrFailed;
        if (fFile.existsAsFile()) {
            if (flags & kXFileTruncate) {
                // JUCE opens an existing file for writing at its end and keeps the content, so
                // truncating means deleting the file and making an empty one.
                if (!fFile.deleteFile() || !fFile.create().wasOk()) return kXErrFailed;
            }
        } else if (flags & kXFileCreate) {
            if (!fFile.create().wasOk()) return kXErrFailed;
        } else {
            return kXErrNoFile;
        }
        if (flags & kXFileWrite) {
            // Without kXFileTruncate the first Write therefore lands after the existing bytes.
            fOut = std::make_unique<juce::FileOutputStream>(fFile, kOutputBufferSize);
            if (!fOut->openedOk()) {
                fOut.reset();
                return kXErrFailed;
            }
        }
        if (flags & kXFileRead) {
            fIn = std::make_unique<juce::FileInputStream>(fFile);
            if (!fIn->openedOk()) {
                fIn.reset();
                // The output stream may already be open here; dropping it too keeps IsOpen false
                // after a failed Open.
                fOut.reset();
                return kXErrFailed;
            }
        }
        return kXOk;
    }

    bool IsOpen() const override { return fIn || fOut; }

    XResult Close() override {
        if (!IsOpen()) return kXErrFailed;
        fIn.reset();
        if (fOut) fOut->flush();
        fOut.reset();
        return kXOk;
    }

    uint32 Read(void* bytes, uint32 n) override {
        if (!fIn) return 0;
        // JUCE counts in int: a request for 3000000000 bytes is cut to 2147483647 instead of
        // turning negative.
        const int got = fIn->read(bytes, int(std::min<uint32>(n, 0x7FFFFFFF)));
        return got > 0 ? uint32(got) : 0;
    }

    uint32 Write(const void* bytes, uint32 n) override {
        if (!fOut || !fOut->write(bytes, n)) return 0;
        if (fAutoFlush) fOut->flush();
        return n;
    }

    int64 Seek(int64 offset, int32 origin) override {
        if (!IsOpen()) return kXErrBadSeek;
        juce::int64 position;
        if (origin == 1) {
            position = (fIn ? fIn->getPosition() : fOut->getPosition()) + offset;
        } else if (origin == 2) {
            if (!fIn) return kXErrFailed;
            // From the end the offset counts backwards: 10 in a file of 100 bytes gives position
            // 90.
            position = fIn->getTotalLength() - offset;
        } else {
            position = offset;
        }
        if (position < 0) return kXErrFailed;
        const bool moved = fIn ? fIn->setPosition(position) : fOut->setPosition(position);
        return moved ? kXOk : kXErrFailed;
    }

    uint32 Position() override {
        if (fIn) return uint32(fIn->getPosition());
        return fOut ? uint32(fOut->getPosition()) : 0;
    }

    int64 Size() override {
        if (!IsOpen()) return 0;
        if (fOut) fOut->flush();  // bytes still in the buffer belong to the file too
        return fFile.getSize();
    }

    XResult Flush() override {
        if (!IsOpen()) return kXErrFailed;
        if (fOut) fOut->flush();
        return kXOk;
    }

    uint32 ReadAt(uint32 position, void* bytes, uint32 n) override {
        // This moves the stream's own position, so a later Read goes on behind these bytes.
        if (!fIn || !fIn->setPosition(position)) return 0;
        return Read(bytes, n);
    }

    uint32 WriteAt(uint32 position, const void* bytes, uint32 n) override {
        if (!fOut || !fOut->setPosition(position)) return 0;
        return Write(bytes, n);
    }

private:
    juce::File fFile;
    bool fAutoFlush = false;
    std::unique_ptr<juce::FileInputStream> fIn;
    std::unique_ptr<juce::FileOutputStream> fOut;
};

}  // namespace

XFileStreams* MakeJuceFileStreams() {
    return new JuceFileStreams;
}

}  // namespace juce_edition
