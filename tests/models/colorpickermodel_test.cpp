// The colour picker's value rules both editions share: the packed colour, the step count and
// what a confirmed or cancelled colour dialog does, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/XColorPickerModel.h"
#include "core/XHandler.h"
#include "core/XInvoker.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"

namespace {

// Checks how a colour is packed into an integer, which step count a picker uses and what picking a
// colour sets off. For the last, a fake chooser stands in for the dialog and answers as a global
// flag tells it. The take callback, the parameter's observer and the invoker all append to one
// log, so comparing that log checks the order of the effects as well as their presence.
TEST(ColorPickerModel, ColoursPackRedLowAndUnpackOpaque) {
    struct Case {
        XColor colour;
        uint32 packed;
    } cases[] = {
        {XColor(0, 0, 0, 255), 0x000000u},
        {XColor(0x12, 0x34, 0x56, 255), 0x563412u},
        {XColor(255, 255, 255, 0), 0xFFFFFFu},  // alpha is not packed
        {XColor(1, 0, 0, 128), 0x000001u},
    };
    for (const Case& c : cases) {
        // Red is the lowest byte: 0x12, 0x34, 0x56 packs to 0x12 + 0x3400 + 0x560000 = 0x563412.
        EXPECT_EQ(XColorPickerModel::Pack(c.colour), c.packed);
        const XColor back = XColorPickerModel::Unpack(c.packed);
        EXPECT_EQ(back.red, c.colour.red);
        EXPECT_EQ(back.green, c.colour.green);
        EXPECT_EQ(back.blue, c.colour.blue);
        // Alpha is lost in packing, so even a colour that went in with 0 or 128 comes back opaque.
        EXPECT_EQ(back.alpha, 255);
    }
    EXPECT_EQ(XColorPickerModel::Unpack(0xFF123456u).red, 0x56);  // the top byte is ignored
}

TEST(ColorPickerModel, TheStepCountIsTheParametersElseAHundred) {
    XParamDesc desc;
    desc.max = 0xFFFFFF;
    desc.steps = 0x1000000;
    XNumericParam param(&desc);
    EXPECT_EQ(XColorPickerModel::StepCount(&param), param.StepCount());
    // Without a parameter there is nothing to ask, and the count falls back to 100.
    EXPECT_EQ(XColorPickerModel::StepCount(nullptr), 100u);
}

// The chooser's signature has no room for the answer, so it is passed through this global, which
// must be set before each pick.
bool gConfirm = false;
bool FakeChooser(XColor& c) {
    if (!gConfirm) return false;
    // Building on the red it was given shows that the starting colour reached the chooser: 0x10
    // comes back as 0x11.
    c = XColor(uint8(c.red + 1), 0x20, 0x30, 255);
    return true;
}

class Observer : public XHandler {
public:
    explicit Observer(std::vector<std::string>& log) : XHandler("observer"), log_(log) {}
    void ParamChanged(int32 code, XParam*, int32) override { log_.push_back("param " + std::to_string(code)); }

private:
    // Held by reference, so the log has to outlive the observer.
    std::vector<std::string>& log_;
};

// An invoker that logs what it sends instead of sending it.
class LoggingInvoker : public XInvoker {
public:
    LoggingInvoker(std::vector<std::string>& log, bool withMessage) : log_(log) {
        if (withMessage) (void)SetMessage(new XMessage(7));
    }
    XResult Invoke(XMessage*) override {
        log_.push_back("send");
        return kXOk;
    }

private:
    std::vector<std::string>& log_;
};

TEST(ColorPickerModel, AConfirmedColourIsTakenSetOnTheParameterThenSent) {
    SetColorChooser(&FakeChooser);
    XParamDesc desc;
    desc.max = 0xFFFFFF;
    desc.steps = 0x1000000;
    for (const bool confirm : {true, false}) {
        for (const bool withParam : {true, false}) {
            // The eight combinations cover each effect both present and absent.
            for (const bool withMessage : {true, false}) {
                SCOPED_TRACE(std::string(confirm ? "confirmed" : "cancelled") + (withParam ? ", a parameter" : "") +
                             (withMessage ? ", a message" : ""));
                gConfirm = confirm;
                std::vector<std::string> log;
                XNumericParam param(&desc);
                Observer observer(log);
                param.AddObserver(&observer, 0, false);
                LoggingInvoker invoker(log, withMessage);
                const bool picked =
                    XColorPickerModel::Pick(XColor(0x10, 0, 0, 255), withParam ? &param : nullptr, invoker,
                                            [&](int32 packed) { log.push_back("take " + std::to_string(packed)); });
                EXPECT_EQ(picked, confirm);
                std::vector<std::string> expected;
                if (confirm) {
                    // Red 0x11, green 0x20 and blue 0x30 pack to 0x302011.
                    expected.push_back("take " + std::to_string(0x302011));
                    if (withParam) expected.push_back("param 1000001");
                    // The message goes last, so a receiver that reads the parameter already finds
                    // the new colour.
                    if (withMessage) expected.push_back("send");
                }
                EXPECT_EQ(log, expected);
                if (confirm && withParam) {
                    EXPECT_EQ(param.Value(), double(0x302011));
                }
                // The observer is destroyed before the parameter, which would otherwise be left
                // holding a pointer to it.
                param.RemoveObserver(&observer);
            }
        }
    }
    // The chooser is set for the whole program, so the fake is taken out again for later tests.
    SetColorChooser(nullptr);
}

}  // namespace
