#pragma once
// The language window: lists the language files of the data folder and
// stores the chosen language for the next start.

#include <QWidget>

class QComboBox;
class QGroupBox;
class QPushButton;

class Wpreference : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one (created and opened).
    static Wpreference *instance();

    void Event_Open();
    void BtnSortir_Action();

    // Language names from the items of a folder: "MirvaneMac_" + name + ".lng".
    static QStringList languagesIn(const QString &folder);

private:
    Wpreference();
    QGroupBox *GrpLang;
    QComboBox *PopLang;
    QPushButton *BtnSortir;
};
