/*
 * Maps the emptying of the shared working folder to three outcomes; an unset path returns before
 * anything is deleted.
 */
#include "ftp/WorkingFolder.h"

#include "imaging/ModulePrepPhoto.h"
#include "platform/Files.h"

namespace WDaFTPRoutines {

EmptyResult MVideRepertoire()
{
    const QString folder = ModulePrepPhoto::PChildRep;
    if (folder.isEmpty())
        return EmptyResult::NotSet;
    return platform::emptyFolder(folder) ? EmptyResult::Emptied : EmptyResult::Failed;
}

} // namespace WDaFTPRoutines
