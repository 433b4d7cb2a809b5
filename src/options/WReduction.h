#pragma once
// The thumbnail options sheet: prefix, size, limited side and remote folder
// of the thumbnails, with three presets that also set the main window's size
// field (through the setter it is opened with). Valider stores the options in
// App and saves the preferences; Annuler stores nothing. Each opening builds
// it anew from App.

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QPushButton;
class QRadioButton;

class WReduction : public QDialog {
    Q_OBJECT
public:
    // How a preset sets the main window's size field.
    using SizeSetter = std::function<void(const QString &size)>;

    // The open sheet, else a new one, built and opened as a sheet of the
    // main window (the one given, else App's), not yet shown. Its presets
    // hand their main window size to `setSize` (none when it is empty).
    static WReduction *instance(QWidget *mainWindow = nullptr, SizeSetter setSize = {});
    ~WReduction() override;

    bool isClosedWindow() const { return m_closed; }

    void ChPrefRed_Change(int row);
    void ChDossierRed_Change(int row);
    void BtnOK_Action();
    void BtnCancel_Action();
    void BtnDefPiwi_Action();
    void BtnDefForum_Action();
    void BtnDefDiapo_Action();
    void Event_Open();

public slots:
    void done(int result) override;

private:
    explicit WReduction(QWidget *parent);
    void buildControls();
    // Shows a row of a field: its text, or an empty field for "Aucun !".
    void chooseRow(QComboBox *combo, int row);
    void setMainWindowSize(const QString &size);
    bool checkFields();

    QComboBox *m_prefix = nullptr;
    QComboBox *m_size = nullptr;
    QComboBox *m_folder = nullptr;
    QRadioButton *m_largerSide = nullptr;
    QRadioButton *m_height = nullptr;
    QRadioButton *m_width = nullptr;
    SizeSetter m_setSize;
    bool m_closed = false;

    static QPointer<WReduction> s_instance;
};
