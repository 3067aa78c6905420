// The forward picture scramble: the exact inverse of CBitmap::Unscramble, for the project writer.
#pragma once

class CBitmap;

namespace kestu::pack {

// Scrambles the picture in place so that CBitmap::Unscramble with the same key text restores
// it. Does nothing to a bitmap without pixels. Reseeds the program's random generator.
void ScramblePicture(CBitmap& bitmap, const char* keyText);

}  // namespace kestu::pack
