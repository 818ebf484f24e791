/*
 * Creates the program's own job window with a default Environment and fills its combo boxes, name
 * field and size labels with the same sample values that JobWindowMock paints. The two can then be
 * compared side by side. The start button is put in its hover look as in the mock.
 */
#include "JobWindowSample.h"

#include "ButtonStates.h"

#include "ui/controls/ComboXP.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/TextEX.h"

std::unique_ptr<frmDownload> JobWindowSample()
{
    auto window = std::make_unique<frmDownload>(frmDownload::Environment {});
    const QString format = QStringLiteral("Original Format(No Conversion)(*.flv)");
    window->ComboConvertType()->AddItem(format);
    window->ComboConvertType()->setListIndex(0);
    window->ComboTargetPath()->AddItem(QStringLiteral("/home/me/Strandle/Download/"));
    window->ComboTargetPath()->AddItem(QStringLiteral("Clear"));
    // The index is set after both items are added, so the folder path is shown, not "Clear".
    window->ComboTargetPath()->setListIndex(0);
    window->txtSaveName()->setText(QStringLiteral("holiday_clip"));
    window->lblFileSize()->setText(QStringLiteral("File Size:12.34MB"));
    // Set after the folder, whose choice writes this machine's free space.
    window->lblDiskSpace()->setText(QStringLiteral("Disk Space:48.27GB"));
    DriveInto(*window->CmdStartDownload(), ShownState::Hover);
    return window;
}
