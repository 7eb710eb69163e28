// The editor as it opens, drawn by the editor itself from freshly painted artwork.
#pragma once

#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/artwork/canvas.h"

namespace quorvane::artwork {

// What the editor shows when it opens with every parameter at 0.5 and the voice where it starts.
// The effect and its editor are the plug-in's own, running on the native window layer; the
// bitmaps they load are `artwork`, not the committed files, so a change to the painting can be
// looked at before it is committed. `editorScale` 2 opens the editor at 2x, on the 2x bitmaps.
Canvas composeOpeningFrame(const std::vector<ArtworkBitmap> &artwork, int editorScale = 1);

}  // namespace quorvane::artwork
