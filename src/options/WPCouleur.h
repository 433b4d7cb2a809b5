#pragma once
// The colour picker of the watermark caption: three sliders of sixteen
// levels, seven named colours, a swatch and the colour's code. Valider hands
// the colour to the window that opened the picker (through the function it
// gave) and closes. It is a window of its own, a child of that window, so it
// stays usable while that modal window is up.

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QSlider;
class QLabel;

class WPCouleur : public QMainWindow {
    Q_OBJECT
public:
    // What Valider does with the colour chosen.
    using Chosen = std::function<void(const QColor &)>;
    // The open picker, else a new one at black, shown as a window of owner.
    // Valider hands the colour to `chosen`, the function of the latest
    // opener, and only while `owner` exists.
    static WPCouleur *instance(QWidget *owner, Chosen chosen);
    ~WPCouleur() override;

    bool isClosedWindow() const { return m_closed; }
    QColor currentColour() const;

    void SLRouge_ValueChanged();
    void SLVert_ValueChanged();
    void SLBleu_ValueChanged();
    void CVCouleur_Paint(QPainter &painter);
    void BtnOK_Action();
    void PopColor_Change(int row);
    void PopColor_Open();
    void BtnCancel_Action();
    void Event_Open();

    // Items of the window's menu bar, by name (null when it has none).
    QAction *menuItem(const QString &name) const;
    QAction *MnAide() const { return menuItem(QStringLiteral("MnAide")); }
    QAction *MnTuto() const { return menuItem(QStringLiteral("MnTuto")); }
    QAction *MnEdit() const { return menuItem(QStringLiteral("MnEdit")); }
    QAction *MnPastePicture() const { return menuItem(QStringLiteral("MnPastePicture")); }
    QAction *MnCopy() const { return menuItem(QStringLiteral("MnCopy")); }
    QAction *MnCut() const { return menuItem(QStringLiteral("MnCut")); }
    QAction *UntitledMenu1() const { return menuItem(QStringLiteral("UntitledMenu1")); }
    QAction *MnUndo() const { return menuItem(QStringLiteral("MnUndo")); }
    QAction *MnFile() const { return menuItem(QStringLiteral("MnFile")); }
    QAction *MnQuit() const { return menuItem(QStringLiteral("MnQuit")); }
    QAction *UntitledSeparator() const { return menuItem(QStringLiteral("UntitledSeparator")); }
    QAction *MnAPropos() const { return menuItem(QStringLiteral("MnAPropos")); }
    QAction *MnNewVersion() const { return menuItem(QStringLiteral("MnNewVersion")); }
    QAction *UntitledSeparator0() const { return menuItem(QStringLiteral("UntitledSeparator0")); }
    QAction *MnGestionnaire() const { return menuItem(QStringLiteral("MnGestionnaire")); }
    QAction *UntitledSeparator1() const { return menuItem(QStringLiteral("UntitledSeparator1")); }
    QAction *MnOuvreDossier() const { return menuItem(QStringLiteral("MnOuvreDossier")); }
    QAction *MnAjoute() const { return menuItem(QStringLiteral("MnAjoute")); }
    QAction *MnPreference() const { return menuItem(QStringLiteral("MnPreference")); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WPCouleur(QWidget *owner);
    void buildControls();
    void repaintSwatch();

    QSlider *m_red = nullptr;
    QSlider *m_green = nullptr;
    QSlider *m_blue = nullptr;
    QWidget *m_swatch = nullptr;
    QComboBox *m_named = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_closed = false;
    QPointer<QWidget> m_owner;
    Chosen m_chosen;

    static QPointer<WPCouleur> s_instance;
};
