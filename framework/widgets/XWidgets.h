// The widget set: every public class of framework/widgets.
#pragma once

#include "widgets/XLCDText.h"
