#pragma once

#include "detect/BrowserMedia.h"
#include "download/SizeProbe.h"
#include "download/StreamProbe.h"

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class ComboXP;
class DownloadScheduler;
class OfferRule;
class PictureButton;
class QComboBox;
class QLineEdit;
class TextEX;

// The window of one detected file: made hidden for every URL the hand-off
// accepts, it probes the file's size and, when the file is worth offering,
// shows itself on top of all windows with the size, a proposed name, a
// target format and a save folder. Start hands the job to the download
// list's scheduler and closes the window; Cancel closes it. It deletes
// itself when closed, whoever closes it.
class frmDownload : public QWidget {
    Q_OBJECT

public:
    // What the window takes from the main window and its surroundings.
    struct Environment {
        // The program's folder, ending in "/".
        QString appPath;
        // The program-wide folder list of the main window.
        QComboBox* mainFolderList = nullptr;
        OfferRule* offerRule = nullptr;
        DownloadScheduler* scheduler = nullptr;
        // Asks whether to download over an existing file; true for Yes.
        std::function<bool(const QString& text)> confirmOverwrite;
        // The folder chooser: the folder chosen, or empty when cancelled.
        std::function<QString()> browseForFolder;
        // A warning box (title, text).
        std::function<void(const QString& title, const QString& text)> showWarning;
        // The fetch as the hand-off passed it on: a sniffed URL is a file
        // without headers; the browser companion's may bring the headers the
        // server wants and be a stream. The headers belong to this URL alone
        // and live in memory only.
        BrowserMedia media;
    };
    // The message boxes and the folder chooser of the desktop.
    static void UseStandardDialogs(Environment& environment);

    explicit frmDownload(Environment environment, QWidget* parent = nullptr);
    ~frmDownload() override;

    // The load sequence: centred and hidden, default folder, folder list,
    // every preset in the format list.
    void Form_Load();

    // Set before the URL: the start action found five jobs running.
    bool Waitting = false;

    // The hidden URL box: setting its text starts the offer.
    QLineEdit* lblURL() const { return lblURL_; }

    // The extension (no dot) of the file name in txtSaveName.
    const QString& Tag() const { return Tag_; }

    ComboXP* ComboConvertType() const { return ComboConvertType_; }
    ComboXP* ComboTargetPath() const { return ComboTargetPath_; }
    TextEX* txtSaveName() const { return txtSaveName_; }
    QLabel* lblFileSize() const { return lblFileSize_; }
    QLabel* lblDiskSpace() const { return lblDiskSpace_; }
    PictureButton* CmdStartDownload() const { return CmdStartDownload_; }
    PictureButton* CmdCancelDownload() const { return CmdCancelDownload_; }
    PictureButton* BtnBrowse() const { return BtnBrowse_; }
    SizeProbe& Downloader1() { return Downloader1_; }
    // Learns a stream's length where the size probe would ask for a size.
    StreamProbe& StreamProbe1() { return StreamProbe1_; }

    // The actions of the window's buttons.
    void CmdStartDownload_Click();
    void CmdCancelDownload_Click();
    void BtnBrowse_Click();

signals:
    // The probe answered and the file is offered (the window is shown).
    void Offered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLabels();
    void BuildFields();
    void BuildButtons();
    void BuildKeyboardFace();
    void lblURL_Change();
    void Downloader1_Answered(qint64 MaxBytes);
    void StreamProbe1_Answered(double seconds);
    void ShowOffer();
    void ComboTargetPath_Change();
    void ComboConvertType_Change();
    void ShowDiskSpace(const QString& folder);
    void ClearFolders();
    void CopyFoldersToMain();
    // The save folder of every new list: the program's default, made safe.
    QString DefaultFolder() const;

    Environment environment_;
    QPixmap picture_;
    QString Tag_;
    // The size the probe announced for the offered file.
    qint64 announced_ = 0;
    // The URL has been taken: later changes of lblURL start nothing.
    bool probeStarted_ = false;
    SizeProbe Downloader1_;
    StreamProbe StreamProbe1_;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblFormat_ = nullptr;
    QLabel* lblSaveto_ = nullptr;
    QLabel* lblFilename_ = nullptr;
    QLineEdit* lblURL_ = nullptr;
    ComboXP* ComboConvertType_ = nullptr;
    ComboXP* ComboTargetPath_ = nullptr;
    TextEX* txtSaveName_ = nullptr;
    QLabel* lblFileSize_ = nullptr;
    QLabel* lblDiskSpace_ = nullptr;
    PictureButton* CmdStartDownload_ = nullptr;
    PictureButton* CmdCancelDownload_ = nullptr;
    PictureButton* BtnBrowse_ = nullptr;
};
