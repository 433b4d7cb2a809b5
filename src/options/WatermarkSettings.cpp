/*
 * Converts the typed settings to and from an ordered dictionary. Writing stores the keys in one
 * fixed sequence; reading looks each key up by name and so does not depend on that sequence. The
 * sequence is spelled out twice, in the key list and in the writer, and the two have to change
 * together.
 */
#include "options/WatermarkSettings.h"

namespace watermark {

QStringList keysInOrder()
{
    return {kCaption, kColor, kFont, kTextSize, kBold, kUnderline, kItalic,
            kTransparent, kTop, kXCenter, kBottom, kLeft, kCenterY, kRight,
            kMeasuredSize, kTextWidth, kPopFont, kPopSize, kTextHeight};
}

void Settings::writeTo(platform::Dictionary &d) const
{
    // A key already present would keep its old place and spelling, so only an emptied dictionary
    // takes on the written order.
    d.clear();
    d.setValue(kCaption, caption);
    d.setValue(kColor, color);
    d.setValue(kFont, font);
    d.setValue(kTextSize, textSize);
    d.setValue(kBold, bold);
    d.setValue(kUnderline, underline);
    d.setValue(kItalic, italic);
    // A constant without a field in Settings; readFrom skips it.
    d.setValue(kTransparent, qint32(1));
    d.setValue(kTop, top);
    d.setValue(kXCenter, xCenter);
    d.setValue(kBottom, bottom);
    d.setValue(kLeft, left);
    d.setValue(kCenterY, centerY);
    d.setValue(kRight, right);
    d.setValue(kMeasuredSize, measuredSize);
    d.setValue(kTextWidth, textWidth);
    d.setValue(kPopFont, popFontRow);
    d.setValue(kPopSize, popSizeRow);
    d.setValue(kTextHeight, textHeight);
}

Settings Settings::readFrom(const platform::Dictionary &d)
{
    // Starts from the member defaults. An absent key would read as an invalid QVariant, whose
    // toInt() is 0; the hasKey tests leave a missing text size at 9 instead.
    Settings s;
    auto text = [&](const char *key, QString &out) {
        if (d.hasKey(key))
            out = d.value(key).toString();
    };
    auto number = [&](const char *key, qint32 &out) {
        if (d.hasKey(key))
            out = d.value(key).toInt();
    };
    auto flag = [&](const char *key, bool &out) {
        if (d.hasKey(key))
            out = d.value(key).toBool();
    };
    text(kCaption, s.caption);
    if (d.hasKey(kColor))
        s.color = d.value(kColor).value<QColor>();
    text(kFont, s.font);
    number(kTextSize, s.textSize);
    flag(kBold, s.bold);
    flag(kUnderline, s.underline);
    flag(kItalic, s.italic);
    flag(kTop, s.top);
    flag(kXCenter, s.xCenter);
    flag(kBottom, s.bottom);
    flag(kLeft, s.left);
    flag(kCenterY, s.centerY);
    flag(kRight, s.right);
    number(kMeasuredSize, s.measuredSize);
    number(kTextWidth, s.textWidth);
    number(kPopFont, s.popFontRow);
    number(kPopSize, s.popSizeRow);
    number(kTextHeight, s.textHeight);
    return s;
}

} // namespace watermark
