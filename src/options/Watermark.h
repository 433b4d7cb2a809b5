#pragma once
// The watermark window: caption, font, size, styles, colour and position of
// the text watermark, on a live preview. Valider stores the settings in
// App::PPLacard; Annuler and the close box store nothing. The main window
// shows it modally through instance(); every closing discards it, so each
// opening starts afresh from the stored settings or the defaults.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QColor;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class placardButton;

class Watermark : public QDialog {
    Q_OBJECT
public:
    // The open window, else a new one, built and opened (not yet shown).
    static Watermark *instance();
    ~Watermark() override;

    static QString defaultCaption();
    bool isClosedWindow() const { return m_closed; }

    // Results of the last measurement of the caption.
    qint32 SaufFontSIze = 0;
    qint32 SaufTextWidth = 0;
    qint32 SaufTextHeight = 0;

    void CvsWatermark_Open();
    void PopTypeFont_Open();
    void PopTypeFont_Change(int row);
    void PopFontSize_Open();
    void PopFontSize_Change(int row);
    void CheckBold_Action();
    void CheckItalic_Action();
    void CheckUnderline_Action();
    void TextWatermark_TextChange();
    void BtnColor_MouseUp();
    void BtnOK_Action();
    void BtnCancel_Action();
    void Event_Open();
    // Measures the caption in the preview's font and size and places it.
    void DoCalPosition();
    // The caption's colour, as the colour picker hands it back: the preview
    // shows the caption in it at once.
    void setCaptionColour(const QColor &colour);

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Watermark(QWidget *parent = nullptr);
    void buildControls();
    void connectHandlers();
    void restoreSettings();
    void applyDefaults();
    void selectFontRow();

    placardButton *m_preview = nullptr;
    QComboBox *m_popFont = nullptr;
    QComboBox *m_popSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QLineEdit *m_caption = nullptr;
    QPushButton *m_color = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QRadioButton *m_top = nullptr;
    QRadioButton *m_yCenter = nullptr;
    QRadioButton *m_bottom = nullptr;
    QRadioButton *m_left = nullptr;
    QRadioButton *m_xCenter = nullptr;
    QRadioButton *m_right = nullptr;
    bool m_closed = false;

    static QPointer<Watermark> s_instance;
};
