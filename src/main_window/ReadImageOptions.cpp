/*
 * Copies the state of the main window's controls into an ImageOptions value, looking each control
 * up by its object name. The helpers write to the field they are given only when the control is
 * found, so the defaults of ImageOptions survive otherwise.
 */
#include "main_window/ReadImageOptions.h"

#include "platform/Text.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace {

void readChecked(const QWidget *window, const char *name, bool &value)
{
    if (const auto *button = window->findChild<QAbstractButton *>(QLatin1String(name)))
        value = button->isChecked();
}

// False when the window has no such combo box or field.
bool readText(const QWidget *window, const char *name, QString &value)
{
    // For an editable combo box this is the text typed, which may match none of its rows.
    if (const auto *combo = window->findChild<QComboBox *>(QLatin1String(name)))
        value = combo->currentText();
    else if (const auto *field = window->findChild<QLineEdit *>(QLatin1String(name)))
        value = field->text();
    else
        return false;
    return true;
}

void readNumber(const QWidget *window, const char *name, qint32 &value)
{
    // A control with an empty text still counts as found: numberInText() then gives the value, not
    // the default.
    if (QString text; readText(window, name, text))
        value = platform::numberInText(text);
}

} // namespace

ImageOptions readImageOptions(const QWidget *mainWindow)
{
    ImageOptions o;
    if (!mainWindow)
        return o;
    const QWidget *w = mainWindow;
    readChecked(w, "CheckCadre", o.frame);
    readChecked(w, "CheckBordure", o.border);
    readChecked(w, "CheckOmbre", o.shadow);
    readNumber(w, "ChTailCadre", o.frameSize);
    // The switch named CheckSansModif is taken as it stands: checked means the picture is resized.
    readChecked(w, "CheckSansModif", o.resize);
    readNumber(w, "ChTail", o.size);
    readChecked(w, "RadioLargHaut", o.byMaxSide);
    readChecked(w, "RadioHauteur", o.byHeight);
    readChecked(w, "RadioLargeur", o.byWidth);
    readChecked(w, "CheckWatermark", o.watermark);
    readChecked(w, "CheckRotation", o.rotation);
    readNumber(w, "ChRot", o.angle);
    readChecked(w, "CheckNewName", o.newName);
    readText(w, "ChNewName", o.newNameText);
    if (const auto *slider = w->findChild<QAbstractSlider *>(QStringLiteral("SLQualite")))
        o.quality = slider->value();
    readChecked(w, "CheckHighResol", o.highResol);
    return o;
}
