#pragma once
// Writing a prepared picture as a JPEG file.

#include <QImage>
#include <QString>

// The exporter's quality, 0 to 1024, for the quality slider's 0 to 100.
qint32 exportQuality(int sliderValue);

// Writes the picture as a JPEG file at a quality of 0 to 1024, replacing the
// file only once it is written whole. False when nothing usable was written
// (no picture, unwritable folder, full disk); *error then says why.
bool writeJpegFile(const QImage &picture, const QString &path, qint32 quality1024,
                   QString *error = nullptr);
