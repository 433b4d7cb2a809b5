#pragma once
// The text watermark's settings as the watermark window stores them in
// App::PPLacard, and as the watermark rendering reads them back. The record
// lives in a platform::Dictionary (keys without regard to case); this is the
// typed view of it, with the keys spelled and ordered as they are written.

#include "platform/Dictionary.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace watermark {

// The keys, in the order in which Valider writes them.
inline constexpr const char *kCaption = "Caption";
inline constexpr const char *kColor = "tcolor";         // QColor
inline constexpr const char *kFont = "textfont";
inline constexpr const char *kTextSize = "textsize";    // pixels
inline constexpr const char *kBold = "bold";
inline constexpr const char *kUnderline = "underline";
inline constexpr const char *kItalic = "italic";
inline constexpr const char *kTransparent = "transparent";
inline constexpr const char *kTop = "Top";
inline constexpr const char *kXCenter = "XCenter";
inline constexpr const char *kBottom = "Bottom";
inline constexpr const char *kLeft = "Left";
inline constexpr const char *kCenterY = "CenterY";
inline constexpr const char *kRight = "Rigth";          // spelled so by every reader
inline constexpr const char *kMeasuredSize = "FontSize"; // size of the last measurement
inline constexpr const char *kTextWidth = "TextWidth";
inline constexpr const char *kPopFont = "SaufPopFont";
inline constexpr const char *kPopSize = "SaufPopSize";
inline constexpr const char *kTextHeight = "TextHeight";

QStringList keysInOrder();

struct Settings {
    QString caption;
    QColor color = QColor(0, 0, 0);
    QString font = QStringLiteral("Geneva");
    qint32 textSize = 9;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool top = false;
    bool xCenter = true;
    bool bottom = false;
    bool left = false;
    bool centerY = true;
    bool right = false;
    qint32 measuredSize = 9;
    qint32 textWidth = 0;
    qint32 popFontRow = -1;
    qint32 popSizeRow = 3;
    qint32 textHeight = 0;

    // Empties the dictionary and writes every key, in order.
    void writeTo(platform::Dictionary &dictionary) const;
    // The values found in the dictionary; a missing key keeps its default.
    static Settings readFrom(const platform::Dictionary &dictionary);
};

} // namespace watermark
