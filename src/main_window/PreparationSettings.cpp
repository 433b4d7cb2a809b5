/*
 * Gathers the settings of one preparation from the window's options and the application's shared
 * state, and passes them to settingsFor() in one call.
 */
#include "main_window/PreparationSettings.h"

#include "app/App.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/WatermarkRendering.h"

PhotoPreparation::Settings preparationSettings(PhotoPreparation::Use use,
                                               const ImageOptions &options,
                                               const QImage &selectedPicture)
{
    const App *app = App::instance();
    PhotoPreparation::ThumbnailOptions thumbnails;
    std::optional<WatermarkRendering::Settings> mark;
    // With no application object the thumbnail options keep their defaults and no mark settings
    // are passed.
    if (app) {
        thumbnails.size = app->PPRedTail;
        thumbnails.mode = app->PPRedBtRadio;
        mark = WatermarkRendering::settingsOf(app->PPLacard.get());
    }
    // A null picture gives no width at all rather than a width of 0.
    const std::optional<int> selectedWidth =
        selectedPicture.isNull() ? std::nullopt : std::optional<int>(selectedPicture.width());
    return PhotoPreparation::settingsFor(use, options, ModulePrepPhoto::PCouleurCadre, mark,
                                         selectedWidth, thumbnails);
}
