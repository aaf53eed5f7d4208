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

#include "core/XBlockPool.h"
#include "models/XFillEffect.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"

class XFillView : public XView, public XPooledNew<XFillView> {
public:
    XFillView();
    ~XFillView() override;

    // The fill view pool.
    static XBlockPool* Pool();

    void Configure(const XMessage& attrs) override;
    void Draw() override;

    int32 Effect() const { return effect_; }
    void SetEffect(int32 effect) { effect_ = effect; }
    int16 EffectSize() const { return effectSize_; }
    void SetEffectSize(int16 size) { effectSize_ = size; }

private:
    int32 effect_ = kFillPlain;
    int16 effectSize_ = 4;
};
