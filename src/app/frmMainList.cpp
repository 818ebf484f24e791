// The download list's commands: Start, Stop, Delete, Location and Play from
// the four buttons and the popup menu, the rule that enables them from the
// selected row, and what the main window does when the scheduler starts or
// ends a job. Rows are always found again by key: the scheduler's signals
// can come in the middle of any of these commands.
#include "frmMain.h"

#include "download/StatusText.h"
#include "ui/controls/PictureButton.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

void frmMain::BuildCommands()
{
    mnuMain_ = new QMenu(this);
    mnuMain_->setObjectName(QStringLiteral("mnuMain"));
    const auto item = [this](const QString& caption, const char* name, bool tagged, void (frmMain::*handler)()) {
        QAction* created = mnuMain_->addAction(caption);
        created->setObjectName(QLatin1String(name));
        if (tagged)
            created->setProperty("Tag", QStringLiteral("mnu"));
        connect(created, &QAction::triggered, this, handler);
        return created;
    };
    mnuResume_ = item(QStringLiteral("&Resume"), "mnuResume", true, &frmMain::mnuResume_Click);
    mnuStop_ = item(QStringLiteral("&Stop"), "mnuStop", true, &frmMain::mnuStop_Click);
    mnuPlay_ = item(QStringLiteral("&Play"), "mnuPlay", false, &frmMain::mnuPlay_Click);
    mnuDelete_ = item(QStringLiteral("&Delete"), "mnuDelete", true, &frmMain::mnuDelete_Click);
    mnuLocation_ = item(QStringLiteral("&Location"), "mnuLocation", true, &frmMain::mnuLocation_Click);

    connect(SpeedBtnStart_, &PictureButton::Click, this, &frmMain::SpeedBtnStart_Click);
    connect(SpeedBtnStop_, &PictureButton::Click, this, &frmMain::SpeedBtnStop_Click);
    connect(SpeedBtnDelete_, &PictureButton::Click, this, &frmMain::SpeedBtnDelete_Click);
    connect(SpeedBtnLocation_, &PictureButton::Click, this, &frmMain::SpeedBtnLocation_Click);
    connect(SpeedBtnStart_, &PictureButton::MouseEnter, this, &frmMain::SpeedBtn_MouseEnter);
    connect(SpeedBtnStop_, &PictureButton::MouseEnter, this, &frmMain::SpeedBtn_MouseEnter);

    connect(listviewDownload_, &DownloadListView::MouseDown, this, &frmMain::listviewDownload_MouseDown);
    connect(listviewDownload_, &DownloadListView::ItemClick, this, &frmMain::listviewDownload_ItemClick);
    connect(listviewDownload_, &DownloadListView::KeyMoved, this, &frmMain::listviewDownload_KeyMoved);
    connect(listviewDownload_, &DownloadListView::MenuKey, this, &frmMain::listviewDownload_MenuKey);
    // The Delete key is the Delete button: what the button may not do, the
    // key may not either.
    connect(listviewDownload_, &DownloadListView::DeleteKey, SpeedBtnDelete_, &PictureButton::Activate);
}

void frmMain::ConnectScheduler()
{
    connect(&scheduler_, &DownloadScheduler::JobStarted, this, &frmMain::Scheduler_JobStarted);
    connect(&scheduler_, &DownloadScheduler::JobEnded, this, &frmMain::ReSetBtnState);
    // A URL the queue starts again is not offered again while it is recent.
    connect(&scheduler_, &DownloadScheduler::QueueStarted, this,
            [this](const QString& URL) { handOff_.OldURLS.AddItem(URL); });
    connect(&scheduler_, &DownloadScheduler::NotSupported, this, [this](const QString& Title, const QString& Text) {
        if (environment_.showWarning)
            environment_.showWarning(Title, Text);
    });
}

QString frmMain::SelectedKey() const
{
    const QModelIndexList selected = listviewDownload_->selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : Downloads_.KeyAt(selected.front().row());
}

std::optional<DownloadRow> frmMain::SelectedRow() const
{
    const QString key = SelectedKey();
    return key.isEmpty() ? std::nullopt : Downloads_.Find(key);
}

// A busy row can be stopped, any other started again; a row that is neither
// busy nor cancelled has a file to show or play.
void frmMain::SetCommandsFor(const QString& status)
{
    const bool busy = StatusText::IsBusy(status);
    const bool hasFile = !busy && !StatusText::IsCancelled(status);
    SpeedBtnStart_->setEnabled(!busy);
    mnuResume_->setEnabled(!busy);
    SpeedBtnStop_->setEnabled(busy);
    mnuStop_->setEnabled(busy);
    SpeedBtnLocation_->setEnabled(hasFile);
    mnuLocation_->setEnabled(hasFile);
    mnuPlay_->setEnabled(hasFile);
    SpeedBtnDelete_->setEnabled(true);
    mnuDelete_->setEnabled(true);
}

void frmMain::DisableRowCommands()
{
    SpeedBtnDelete_->setEnabled(false);
    SpeedBtnLocation_->setEnabled(false);
    mnuPlay_->setEnabled(false);
    SpeedBtnStart_->setEnabled(false);
    SpeedBtnStop_->setEnabled(false);
}

void frmMain::ReSetBtnState()
{
    if (const std::optional<DownloadRow> row = SelectedRow())
        SetCommandsFor(row->Status);
}

void frmMain::listviewDownload_MouseDown(Qt::MouseButton Button)
{
    RightClickPending_ = Button == Qt::RightButton;
}

bool frmMain::FollowSelectedRow()
{
    if (Downloads_.Count() == 0) {
        DisableRowCommands();
        return false;
    }
    const std::optional<DownloadRow> row = SelectedRow();
    if (!row)
        return false;
    SetCommandsFor(row->Status);
    return true;
}

// The commands follow the clicked row; a right click then shows the popup
// menu at the pointer, once.
void frmMain::listviewDownload_ItemClick()
{
    if (!FollowSelectedRow())
        return;
    if (RightClickPending_) {
        RightClickPending_ = false;
        mnuMain_->popup(QCursor::pos());
    }
}

// A row chosen with the arrow keys is a row clicked, without the menu.
void frmMain::listviewDownload_KeyMoved()
{
    FollowSelectedRow();
}

// The menu key is the right click of the keyboard: the commands follow the
// selected row and the menu opens under it. Without a selected row, as
// without a row under the pointer, there is no menu.
void frmMain::listviewDownload_MenuKey()
{
    if (!FollowSelectedRow())
        return;
    const QModelIndexList selected = listviewDownload_->selectionModel()->selectedRows();
    const QRect place = listviewDownload_->visualRect(selected.front());
    mnuMain_->popup(listviewDownload_->viewport()->mapToGlobal(place.bottomLeft()));
}

// The row of a job just started or queued is shown as chosen (a new one is
// the last row and becomes the selected one), and the commands are those of
// a job that runs. The popup belongs to the user's clicks, not to this.
void frmMain::Scheduler_JobStarted(const QString& key, bool isNew)
{
    if (isNew && Downloads_.Contains(key)) {
        const QModelIndex last = Downloads_.index(Downloads_.Count() - 1, 0);
        listviewDownload_->selectionModel()->setCurrentIndex(
            last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    ReSetBtnState();
    listviewDownload_->setFocus();
    SpeedBtnDelete_->setEnabled(true);
    SpeedBtnStop_->setEnabled(true);
    SpeedBtnStart_->setEnabled(false);
}

// With no row chosen there is nothing to start: the pointer on Start or Stop
// says so.
void frmMain::SpeedBtn_MouseEnter()
{
    if (SelectedKey().isEmpty())
        SpeedBtnStart_->setEnabled(false);
}

// A row that is not busy starts again from the beginning of its URL, under
// its key, or waits when five jobs run.
void frmMain::SpeedBtnStart_Click()
{
    const std::optional<DownloadRow> row = SelectedRow();
    if (!row || StatusText::IsBusy(row->Status))
        return;
    SpeedBtnStop_->setEnabled(true);
    SpeedBtnStart_->setEnabled(false);
    scheduler_.StartRow(row->Key);
}

// Only a row whose job runs can be stopped; any other changes nothing.
void frmMain::SpeedBtnStop_Click()
{
    const QString key = SelectedKey();
    if (key.isEmpty() || !scheduler_.ConvertForms(key))
        return;
    scheduler_.Stop(key);
    SpeedBtnStop_->setEnabled(false);
    mnuStop_->setEnabled(false);
    SpeedBtnStart_->setEnabled(true);
    mnuResume_->setEnabled(true);
}

// The row goes and its job stops; the files stay on disk.
void frmMain::SpeedBtnDelete_Click()
{
    if (Downloads_.Count() == 0)
        return;
    const QString key = SelectedKey();
    if (!key.isEmpty()) {
        // No other row is chosen in its place: what acts on a row waits for
        // the next click.
        listviewDownload_->selectionModel()->clear();
        scheduler_.Delete(key);
    }
    SpeedBtnDelete_->setEnabled(false);
    SpeedBtnLocation_->setEnabled(false);
    SpeedBtnStart_->setEnabled(false);
    SpeedBtnStop_->setEnabled(false);
}

// The row's folder in the desktop's file manager.
void frmMain::SpeedBtnLocation_Click()
{
    if (const std::optional<DownloadRow> row = SelectedRow())
        environment_.openDocument(row->Path);
}

void frmMain::mnuResume_Click()
{
    mnuResume_->setEnabled(false);
    mnuStop_->setEnabled(true);
    SpeedBtnStart_Click();
}

void frmMain::mnuStop_Click()
{
    mnuStop_->setEnabled(false);
    mnuResume_->setEnabled(true);
    SpeedBtnStop_Click();
}

// The row's file with the desktop's program for it: after a conversion the
// row names the converted file.
void frmMain::mnuPlay_Click()
{
    const std::optional<DownloadRow> row = SelectedRow();
    if (!row)
        return;
    const QString folder = row->Path.endsWith(QLatin1Char('/')) ? row->Path : row->Path + QLatin1Char('/');
    environment_.openDocument(folder + row->Name);
}

void frmMain::mnuDelete_Click()
{
    mnuDelete_->setEnabled(false);
    mnuStop_->setEnabled(false);
    mnuResume_->setEnabled(false);
    mnuLocation_->setEnabled(false);
    SpeedBtnDelete_Click();
}

void frmMain::mnuLocation_Click()
{
    SpeedBtnLocation_Click();
}
