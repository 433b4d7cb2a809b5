#pragma once
// One queued remote operation of the FTP window. The session driver turns
// each record, in queue order, into lines of the command-line client.

#include <QString>

class CommandeFTPClasse {
public:
    CommandeFTPClasse(QString commande, QString fichier, QString nomFichier, bool topDossier,
                      QString nouveauNomFichier)
        : PCommande(std::move(commande)), PFichier(std::move(fichier)),
          PNomFichier(std::move(nomFichier)), PTopDossier(topDossier),
          PNouveauNomFichier(std::move(nouveauNomFichier))
    {
    }

    // The kind: "DELETE", "RMDIR", "GET", "PUT", "mkdir", "OuvDossier", "cd",
    // "rename", "chmod" (compared without letter case).
    QString PCommande;
    // Absolute path of the local file (download destination or upload
    // source); empty for every other kind.
    QString PFichier;
    // The remote name or the remote path relative to the current folder.
    QString PNomFichier;
    // Kept for the callers; the translation never reads it.
    bool PTopDossier = false;
    // The new name of a rename, the mode of a chmod; empty otherwise.
    QString PNouveauNomFichier;
};
