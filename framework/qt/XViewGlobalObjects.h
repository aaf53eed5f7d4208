// The views' process-wide objects, made in order before main after the core's; every GUI
// application links them (XGuiApp). Later calls change nothing.
#pragma once

void BuildViewGlobalObjects();
