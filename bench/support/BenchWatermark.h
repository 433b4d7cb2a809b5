#pragma once
// The watermark every benchmark draws: a bold 48-pixel white caption at the
// bottom right, measured as the watermark window measures it.

#include "imaging/WatermarkRendering.h"
#include "platform/Dictionary.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

namespace bench {

inline platform::Dictionary watermarkSettings()
{
    const QString caption = QStringLiteral("© Mirvane 2026");
    const QFont font = WatermarkRendering::captionFont(QStringLiteral("DejaVu Sans"), 48, 48, true,
                                                       false, false);
    const QSize measured = WatermarkRendering::measureCaption(caption, font);
    platform::Dictionary s;
    s.setValue("Caption", caption);
    s.setValue("tcolor", QColor(255, 255, 255));
    s.setValue("textfont", QStringLiteral("DejaVu Sans"));
    s.setValue("textsize", 48);
    s.setValue("FontSize", 48);
    s.setValue("bold", true);
    s.setValue("underline", false);
    s.setValue("italic", false);
    s.setValue("TextWidth", measured.width());
    s.setValue("TextHeight", measured.height());
    s.setValue("Left", false);
    s.setValue("XCenter", false);
    s.setValue("Top", false);
    s.setValue("CenterY", false);
    return s;
}

} // namespace bench
