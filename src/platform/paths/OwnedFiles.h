#pragma once

#include <QString>

namespace tessarine::platform {

// Files the program keeps in a folder of its own (custom icons): replaced without a moment in which
// the old one is gone and the new one not yet there, and deleted only when they are its own.

// Copies `source` byte for byte to `destination` (inside `folder`): first into a temporary file in
// that folder, then renamed over the destination. False, with nothing changed, when either step fails.
// The extension a copied custom picture keeps: the source's, in lower case, when it is png, jpg, jpeg
// or icns; otherwise "png" (the bytes are copied unchanged either way).
QString customPictureExtension(const QString& sourcePath);

bool replaceFileWithCopy(const QString& source, const QString& destination, const QString& folder);

// Removes `path` only when it is a regular file (a link is never followed or removed) directly
// inside `folder`, after resolving both. False when nothing was removed.
bool removeFileInsideFolder(const QString& path, const QString& folder);

} // namespace tessarine::platform
