// XFillView: a view that fills its frame with its fore colour, plain or as a sunken bevel.
//
// Template keys (layout keyword "fill"): "effect" exactly "sunken" (case matters) selects the
// bevel; "effectsize" is the bevel's edge width (negative values are ignored). The fill is
// also the base of the scroll pane's content. Fill views come from a block pool of their
// own; a subclass of another size gets plain heap memory through the same allocator.
//
// GUI thread only.
#pragma once

#include <cstddef>

#include "core/XTypes.h"
#include "qt/XView.h"

// The effects of a fill view.
enum : int32 {
    kFillPlain = 0,
    kFillSunken = 1,
};

class XFillView : public XView {
public:
    XFillView();
    ~XFillView() override;

    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    void Configure(const XMessage& attrs) override;
    void Draw() override;

    int32 Effect() const { return effect_; }
    void SetEffect(int32 effect) { effect_ = effect; }
    int16 EffectSize() const { return effectSize_; }
    void SetEffectSize(int16 size) { effectSize_ = size; }

    // Blocks of the pool handed out now.
    static int32 PooledCount();

private:
    int32 effect_ = kFillPlain;
    int16 effectSize_ = 4;
};
