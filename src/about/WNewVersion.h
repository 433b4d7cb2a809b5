#pragma once
// The update window: the running version, the update check's answer and the
// lines of the version file.

#include "app/UpdateAnswer.h"

#include <QWidget>

class ListBox;
class QGroupBox;
class QLabel;
class QPushButton;

class WNewVersion : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one (created, opened, checked and shown).
    static WNewVersion *instance();
    // Whether a window is open, without creating one.
    static bool isOpen();

    void MOuvrir();
    // Starts the check; its outcome shows when it comes (then checked()).
    void MContrlDerVersion();
    void MMontreReponse(UpdateAnswer answer, const QString &reply);
    void MTraitReponse(const QString &reply);

    void BtnNewControle_Action();
    void BtnSortir_Action();

signals:
    // The outcome of a check is shown.
    void checked();

private:
    WNewVersion();
    void Event_Open();

    QLabel *StatVersion;
    QLabel *ChApplic;
    QLabel *ChMess;
    QGroupBox *GrpApplication;
    ListBox *LBApplic;
    QPushButton *BtnNewControle;
    QPushButton *BtnSortir;
};
