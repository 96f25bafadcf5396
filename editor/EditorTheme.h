#pragma once

#include "widgets/Theme.h"

/** The editor's own finish: flatCream with lighter faces, a faint texture, softer gloss and a brighter
    knob cap. The window paints with it and its column themes start from it. */
quilm::Theme makeEditorTheme();
