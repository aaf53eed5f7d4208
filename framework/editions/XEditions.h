// Each edition's differences from the shared models, as plain data.
// Every public header of the folder.
#pragma once

#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"
