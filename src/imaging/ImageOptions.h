#pragma once
// The preparation options the main window's controls hold: frame, size,
// watermark, rotation, new name, JPEG quality and the full-size transfer.

#include <QString>
#include <QtGlobal>

struct ImageOptions {
    bool frame = false;     // "CheckCadre"
    bool border = false;    // "CheckBordure"
    bool shadow = false;    // "CheckOmbre"
    qint32 frameSize = 20;  // "ChTailCadre"
    bool resize = true;     // "CheckSansModif": when off, the three size modes count as off
    qint32 size = 450;      // "ChTail"
    bool byMaxSide = true;  // "RadioLargHaut"
    bool byHeight = false;  // "RadioHauteur"
    bool byWidth = false;   // "RadioLargeur"
    bool watermark = false; // "CheckWatermark"
    bool rotation = false;  // "CheckRotation"
    qint32 angle = 0;       // "ChRot"
    bool newName = false;   // "CheckNewName"
    QString newNameText;    // "ChNewName", as typed
    int quality = 95;       // "SLQualite", 0 to 100
    bool highResol = false; // "CheckHighResol"
};
