/*
 * Writes the export's JPEG, reusing the preview's pixels when both settings make the same picture
 * and preparing the photo anew otherwise.
 */
#include "main_window/JpegExport.h"

qint32 exportQuality(int sliderValue)
{
    return PhotoPreparation::quality1024(sliderValue);
}

PhotoPreparation::File
exportPhoto(const QImage &source, const PhotoPreparation::Settings &settings,
            const QImage &preview,
            const std::optional<PhotoPreparation::Settings> &previewSettings)
{
    if (!preview.isNull() && previewSettings
        && PhotoPreparation::samePicture(settings, *previewSettings))
        return PhotoPreparation::write(preview, settings.photo, settings.folder, settings.quality);
    // The copy lets the photo output be switched on while the caller's settings stay untouched.
    PhotoPreparation::Settings once = settings;
    once.photo.wanted = true;
    return PhotoPreparation::prepare({QString(), source}, once).photo;
}
