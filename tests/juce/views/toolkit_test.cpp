// Proves the JUCE 7 toolchain: a real Component painted into an Image.
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace {

// Fills its left half with red and its right half with blue, so that one pixel from each side
// shows whether colours and positions survive the snapshot.
class TwoColourComponent : public juce::Component {
public:
    void paint(juce::Graphics& g) override {
        g.setColour(juce::Colour(255, 0, 0));
        g.fillRect(0, 0, getWidth() / 2, getHeight());
        g.setColour(juce::Colour(0, 0, 255));
        // The right half takes what the integer division leaves: a width of 5 splits into 2 and 3.
        g.fillRect(getWidth() / 2, 0, getWidth() - getWidth() / 2, getHeight());
    }
};

TEST(JuceToolkit, PaintsComponentIntoImage) {
    juce::ScopedJuceInitialiser_GUI gui;
    TwoColourComponent c;
    c.setSize(40, 20);
    const juce::Image img = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    ASSERT_EQ(img.getWidth(), 40);
    EXPECT_EQ(img.getPixelAt(5, 10), juce::Colour(255, 0, 0));
    EXPECT_EQ(img.getPixelAt(35, 10), juce::Colour(0, 0, 255));
}

}  // namespace
