#pragma once
// The main window: the picture list, the preparation options, the prepared
// preview, the export of one prepared picture and the hand-off of the selected
// pictures to a transfer window. One instance at a time, reached through
// WImage::instance(); its controls carry their names as object names, so the
// preference save, the translation and the transfer windows find them.

#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"
#include "main_window/PreviewRenderer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QFileInfo>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <memory>

class ARListBox;
class ChampFichier;
class ClChampImage;
class ImageWell;
class MenuHandlers;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

class WImage : public QMainWindow {
    Q_OBJECT
public:
    // Content size at creation and the smallest content size.
    static constexpr int kWidth = 872;
    static constexpr int kHeight = 618;
    static constexpr int kMinWidth = 727;
    static constexpr int kMinHeight = 573;

    // The open main window; a new one (built, opened and shown) when none is.
    static WImage *instance();
    // The open main window or null, without creating one.
    static WImage *existing();

    ~WImage() override;

    // Pictures of the window, set when the preview is shown (previewShown).
    QImage PImage;          // the selected row's picture as loaded
    QImage PImageTemp;      // the preview's input
    QImage PImageResult;    // the prepared preview, which the export saves
    QImage PimageWaterMark; // the last watermark built
    PhotoPreparation::Settings PPrevisuSettings; // what the preview was prepared with

    // The preparation options as the controls stand.
    ImageOptions imageOptions() const;
    // What a transfer window's batch gets when it starts: every row of the
    // picture list, the options, and the preparation settings of `use`.
    PhotoBatch photoBatch(PhotoPreparation::Use use) const;
    // What this window hands both transfer windows when it opens them: a
    // source that takes photoBatch() when their batch starts and changes
    // nothing of this window; an empty batch once this window is gone.
    PhotoBatchSource photoBatchSource() const;
    // The window's preference items as the controls stand, key and text in
    // the order the preference file stores them (frame, size, limited side).
    QList<QPair<QString, QString>> savedPreferences() const;

    // The content area, whose coordinates are the window coordinates of the
    // controls.
    QWidget *content() const { return m_content; }
    // A control's Top and Left in window coordinates.
    int windowTop(const QWidget *control) const;
    int windowLeft(const QWidget *control) const;

    // Buttons.
    void BtnTransfert_Action();
    void BtnQuit_Action();
    void BtnExport_Action();
    bool ImageWell1_MouseDown(int x, int y);
    void ImageWell1_MouseUp(int x, int y);

    // Options panel.
    void CheckNewName_Action();
    void CheckCadre_Action();
    void CheckBordure_Action();
    void CheckOmbre_Action();
    void ChTailCadre_Open();
    void ChTailCadre_TextChanged();
    void ChCouleurCadre_Change();
    void ChCouleurCadre_Open();
    void CheckSansModif_Action();
    void RadioLargHaut_Action();
    void RadioHauteur_Action();
    void RadioLargeur_Action();
    void ChTail_TextChanged();
    void BtnThumbOptions_Action();
    void SLQualite_ValueChanged();
    void SLQualite_MouseEnter();
    void SLQualite_MouseExit();
    void SLQualite_Open();
    void CheckRotation_Action();
    void ChRot_TextChanged();
    void CheckWatermark_Action();
    void BtnOptionWatermark_Action();

    // Picture list.
    void LBList_Change();
    void BtMoins_Action();
    void BtnTriNames_Action();
    void BtnTriFiles_Action();
    void BtnSelect_Action();
    void BtnUnselect_Action();

    // Menu items of the window's menu bar (null when the bar lacks them).
    QAction *MnAide() const;
    QAction *MnAPropos() const;
    QAction *MnGestionnaire() const;
    QAction *MnOuvreDossier() const;
    QAction *MnAjoute() const;
    QAction *MnPreference() const;

    void Event_DropObject(const QList<QUrl> &items);
    void Event_EnableMenuItems();

    void _MnGestionnaire_Action();
    void _MNNewVersion_Action();
    void _MnOuvreDossier_Action();
    void _MnAjoute_Action();
    void _MnAPropos_Action();
    void _MnPreference_Action();

    // Prepares the selected picture with the current options and shows it.
    // The work runs in a worker thread: the preview (PImage, PImageTemp,
    // PImageResult, ChImage) changes when previewShown is emitted. Without a
    // picture the field is cleared at once (and previewShown emitted).
    void mPrevisu();
    // The floating hint under the quality slider (an empty text hides it).
    void MMessage(const QString &text, int x, int y);

    // Adds a picture file unless it is listed already; true when added.
    bool MAjouteFichier(const QString &path, bool select);
    // Adds a folder's pictures (not those of its subfolders), in name order,
    // or a single file; rowsAdded follows.
    void MAjouteFolderItem(const QString &path, bool select);
    static bool MFichIsPicture(const QString &path);

    // Stacks the rows of the options panel and shows the optional blocks.
    void MCalculPos();
    // Loads the current row's picture as the preview's input.
    void MRedess();

    // Counts the selected rows into the export and transfer captions.
    void MCalcPhoto();

signals:
    // The preview asked for last is shown (or the field cleared).
    void previewShown();
    // The rows of a folder, of the open dialog or of a drop are in the list.
    void rowsAdded();
    // The export asked for by "Exporter Image" has ended (ok: the file is
    // written whole); emitted before its failure, if any, is said.
    void exportFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void MTranfertFTP();
    void MTransfertPost();

private:
    WImage();

    // Window edges a control keeps its distance from when the window's size
    // changes.
    enum Lock { L = 1, T = 2, R = 4, B = 8 };
    struct Placed {
        QWidget *control;
        int locks;
        // The bounds the locks ask for, in its container's coordinates, and
        // the bounds the control took: they differ while a size limit of the
        // control holds it back, and the next resize starts from the former
        // so that nothing is lost on the way.
        QRect wanted;
        QRect taken;
    };

    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();

    template <typename Control>
    Control *place(Control *control, const char *name, QWidget *container, QRect bounds,
                   int locks, int textPixels = 0);
    void followWindowSize(QSize from, QSize to);
    void setWindowTop(QWidget *control, int top);
    // The dropped files of the picture types, and dropped folders.
    QList<QUrl> dropSetItems(const QList<QUrl> &urls) const;
    QString dico(const char *key, const QString &frenchDefault) const;
    // Adds the picture files among `entries` that are not listed yet, in
    // their order, in one step; the number of rows added.
    int addPictures(const QList<QFileInfo> &entries);
    // What adding a file or a folder looks at: the file, or the folder's
    // entries in name order.
    static QList<QFileInfo> itemEntries(const QString &path);
    void previewReady(const PreviewRenderer::Result &result);
    void exportEnded(bool ok);
    // Waits for the exports asked for (they are writing their files) and
    // says how each ended.
    void endExportsNow();
    // "Exporter Image" is usable when there is a picture to export and no
    // export is running.
    void setExportable(bool exportable);
    void notAvailable() const;

    QWidget *m_content = nullptr;
    std::unique_ptr<MenuHandlers> m_menuHandlers;
    QList<Placed> m_placed;
    QSize m_contentSize;
    QAction *menuItem(const char *name) const;

    // Controls (also reachable by their object names).
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *BtnTransfert = nullptr;
    QPushButton *BtnQuit = nullptr;
    ImageWell *ImageWell1 = nullptr;
    QPushButton *BtnExport = nullptr;
    QGroupBox *GrpOptions = nullptr;
    QCheckBox *CheckNewName = nullptr;
    QGroupBox *GRen = nullptr;
    QLabel *StatNewName = nullptr;
    ChampFichier *ChNewName = nullptr;
    QCheckBox *CheckCadre = nullptr;
    QGroupBox *ChCadre = nullptr;
    QCheckBox *CheckBordure = nullptr;
    QCheckBox *CheckOmbre = nullptr;
    QLabel *StatColorCadre = nullptr;
    QLabel *StatSizeCadre = nullptr;
    QComboBox *ChTailCadre = nullptr;
    QComboBox *ChCouleurCadre = nullptr;
    QCheckBox *CheckSansModif = nullptr;
    QGroupBox *ChRetaillage = nullptr;
    QLabel *LibTail1 = nullptr;
    QRadioButton *RadioLargHaut = nullptr;
    QRadioButton *RadioHauteur = nullptr;
    QRadioButton *RadioLargeur = nullptr;
    QComboBox *ChTail = nullptr;
    QPushButton *BtnThumbOptions = nullptr;
    QCheckBox *CheckHighResol = nullptr;
    QSlider *SLQualite = nullptr;
    QLabel *StatQual = nullptr;
    QLineEdit *ChMess = nullptr;
    QCheckBox *CheckRotation = nullptr;
    QGroupBox *GroupBoxRot = nullptr;
    QComboBox *ChRot = nullptr;
    QLabel *StatDegre = nullptr;
    QLabel *StatPreview = nullptr;
    QGroupBox *GrpInfoPic = nullptr;
    QLabel *LibDisplay = nullptr;
    QLabel *StatPutImage = nullptr;
    ARListBox *LBList = nullptr;
    QToolButton *BtMoins = nullptr;
    QToolButton *BtnTriNames = nullptr;
    QToolButton *BtnTriFiles = nullptr;
    ClChampImage *ChImage = nullptr;
    QGroupBox *GroupCopyright = nullptr;
    QCheckBox *CheckWatermark = nullptr;
    QPushButton *BtnOptionWatermark = nullptr;
    QToolButton *BtnSelect = nullptr;
    QToolButton *BtnUnselect = nullptr;
    QWidget *Line1 = nullptr;
    QWidget *Line2 = nullptr;

    // The preview: its worker, the generation of the latest request (older
    // results are dropped), the file the preview is asked for (empty: no
    // picture), the file PImageTemp was read from, whether the next request
    // reads the file again, and whether the result answers a new selection
    // (which describes the picture and reports a file that cannot be read).
    PreviewRenderer *m_preview = nullptr;
    quint64 m_previewGeneration = 0;
    quint64 m_shownGeneration = 0; // the request whose preview is shown
    QString m_previewPath;
    QString m_loadedPath;
    bool m_reloadWanted = false;
    bool m_selectionPending = false;
    // The export: running (in the preview's worker) and whether there is a
    // picture to export once it is over.
    bool m_exporting = false;
    bool m_closeAfterExport = false; // asked to close during an export
    bool m_exportable = false;

    static QPointer<WImage> s_instance;
};
