/*
 * Keeps one table for the process, created on the first call.
 */
#include "core/XEdition.h"

XCoreEdition& CoreEdition() {
    static XCoreEdition edition = kCoreOwnEdition;
    return edition;
}
