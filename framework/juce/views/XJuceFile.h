// The installer's file object on JUCE's file streams: InstallJuceEdition(&MakeJuceFileStreams)
// gives every XFile these streams.
#pragma once

class XFileStreams;

inline namespace juce_edition {

// A new, unopened set of streams for one XFile (32768-byte output buffer; Seek answers 0).
XFileStreams* MakeJuceFileStreams();

}  // namespace juce_edition
