#include "core/XEdition.h"

XCoreEdition& CoreEdition() {
    static XCoreEdition edition;
    return edition;
}
