#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::widgets::desk {

// The extensions (lower case) of files the clipboard history treats as images.
const QStringList& clipboardImageExtensions();

// The image data an entry keeps for an image file: the file's own bytes for a PNG or JPEG a decoder
// reads, else PNG of the decoded picture. None for any other extension (the file is not touched), for
// anything but a regular file, and for a file no installed image plugin decodes. Reads and decodes:
// workers only.
std::optional<QByteArray> loadImageData(const QString& path, const QString& extension);

// Hands the memory freed after work on large pictures back to the system: the allocator otherwise keeps
// it (freed blocks below its rising mmap threshold stay in its arenas), and the program would stay at
// its largest. Called on the main thread, the work goes to a worker.
void returnFreedMemory();

// PNG data of a picture, or none when it cannot be encoded. Slow for a large picture: workers only.
std::optional<QByteArray> pngDataForImage(const QImage& image);

} // namespace tessarine::widgets::desk
