// The widget set: every public class of framework/widgets.
#pragma once

#include "widgets/XLCDText.h"
#include "widgets/XTextEditView.h"
#include "widgets/XButton.h"
#include "widgets/XTouchKey.h"
#include "widgets/XSpinner.h"
#include "widgets/XTimeEdit.h"
#include "widgets/XPopupWindow.h"
#include "widgets/IScrollTarget.h"
#include "widgets/XCircleView.h"
#include "widgets/XFillView.h"
#include "widgets/XFrameView.h"
#include "widgets/XImageScrollBar.h"
#include "widgets/XLineView.h"
#include "widgets/XPictView.h"
#include "widgets/XScrollBar.h"
#include "widgets/XScrollPane.h"
