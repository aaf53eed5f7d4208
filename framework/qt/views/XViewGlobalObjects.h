// The views' process-wide objects, made in order before main after the core's; every GUI
// application links them (XGuiApp). Later calls change nothing.
#pragma once

void BuildViewGlobalObjects();

// Makes the region pools: the x-node, band and region pools, in that order (in XRegion.cpp).
void BuildRegionPools();
