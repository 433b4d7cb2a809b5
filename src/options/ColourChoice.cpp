/*
 * Turns slider levels into colours and colours into text codes: level 7 becomes 7 x 17 = 119,
 * which code() writes as "77".
 */
#include "options/ColourChoice.h"

namespace colours {

QColor fromLevels(int red, int green, int blue)
{
    return QColor(red * kLevelStep, green * kLevelStep, blue * kLevelStep);
}

QString code(const QColor &colour)
{
    auto two = [](int component) {
        return QString::number(component, 16).toUpper().rightJustified(2, QLatin1Char('0')).right(2);
    };
    return QLatin1Char('#') + two(colour.red()) + two(colour.green()) + two(colour.blue());
}

} // namespace colours
