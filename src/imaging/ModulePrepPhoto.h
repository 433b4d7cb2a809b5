#pragma once
// Image preparation: resize onto a white canvas with frame, border lines and
// shadow, rotation by whole degrees, and the main window's last frame colour.

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace ModulePrepPhoto {

// Colour of the frame bands, 0xRRGGBB (any alpha byte is ignored). Set only by
// the main window's frame-colour choice; the transfers use the last chosen.
inline QRgb PCouleurCadre = 0xFFFFFF;

// The frame settings as one value. The routines below read no shared
// variable and may run in any thread at the same time.
struct FrameSettings {
    bool frame = false;
    bool border = false; // drawn only with the frame
    bool shadow = false; // drawn only with the frame
    qint32 size = 15;    // width of the bands in pixels
    QRgb colour = 0xFFFFFF;
};

// Where the picture goes on the prepared canvas: at (frame, frame), width x
// height; the canvas adds 2 x frame + shadow to each side of the picture.
struct Layout {
    qint32 frame = 0;  // frame width used (T)
    qint32 shadow = 0; // room left for the shadow (E): 0 or 2
    qint32 width = 0;  // size of the picture inside the frame (w, h)
    qint32 height = 0;
    QSize picture() const { return {width, height}; }
    // The whole canvas; empty when a side is too large for a picture.
    QSize canvas() const;
};

// The layout MTraitImage gives a source of the given size with these frame
// settings. A size below 8 means no limit. The limited side of the
// canvas comes out at the requested size; no side of the picture ever grows.
Layout MCalculCadre(QSize source, qint32 size, bool byMaxSide, bool byHeight, bool byWidth,
                    bool noFrame, const FrameSettings &frame);

// A 32-bit RGB picture: the source scaled (by averaging) into the layout
// above on a white canvas, with the frame bands, border lines and shadow when
// the frame is on and noFrame is false. A null source gives a null picture; so
// does a canvas too large to allocate. A 32-bit RGB source that would be
// drawn unchanged (its own size, no frame) is returned itself (shared).
QImage MTraitImage(const QImage &source, qint32 size, bool byMaxSide, bool byHeight,
                   bool byWidth, bool noFrame, const FrameSettings &frame);

// The picture stored in a file decoded at the size MTraitFichier draws it
// inside the frame (the whole file when its size cannot be known first), and
// in *layout that layout. A file that cannot be read gives a null picture
// and, when given, sets *error.
QImage MLitFichier(const QString &path, qint32 size, bool byMaxSide, bool byHeight, bool byWidth,
                   bool noFrame, const FrameSettings &frame, Layout *layout,
                   QString *error = nullptr);

// MTraitImage on the picture stored in a file, decoding it straight at the
// size it gets inside the frame: the same layout and the same averaging, far
// faster and lighter for large JPEG photos. A file that cannot be read gives a
// null picture and, when given, sets *error.
QImage MTraitFichier(const QString &path, qint32 size, bool byMaxSide, bool byHeight,
                     bool byWidth, bool noFrame, const FrameSettings &frame,
                     QString *error = nullptr);

// Draws an already laid-out preparation: `source` is scaled into the layout's
// picture rectangle unless it already has that size. MTraitImage is
// MCalculCadre followed by this; the file preparation uses it with a picture
// decoded at reduced size.
QImage MDessineCadre(const QImage &source, const Layout &layout, bool noFrame,
                     const FrameSettings &frame);

// A picture drawn over the prepared one (the watermark), its top-left corner
// at `at` of the canvas before any rotation.
struct Overlay {
    QImage picture;
    QPoint at;
};

// MDessineCadre, then the overlay drawn on the canvas, then mRotate by
// `degrees`: the same pixels, without the unturned canvas whole beside the
// turned one. A quarter turn draws the canvas band by band straight into its
// place; another angle draws only the part of the canvas the turned picture
// shows, and writes the turned canvas only where that part lands before
// making the rest white.
QImage MDessineTourne(const QImage &source, const Layout &layout, bool noFrame,
                      const FrameSettings &frame, const Overlay &overlay, qint32 degrees);

// A 32-bit RGB picture turned by `degrees` (clockwise for positive angles)
// around its centre. The canvas keeps the source's size for 0 and 180 and
// swaps width and height for every other angle; it is white where the turned
// picture does not reach. A null source gives a null picture. A quarter turn
// of a 32-bit RGB picture is the turned picture itself (no second copy).
QImage mRotate(const QImage &source, qint32 degrees);

// "Oui" gives true, "Non" false (letter case ignored), anything else the default.
bool MText2Bool(const QString &text, bool defaultValue);

} // namespace ModulePrepPhoto
