#pragma once

#include <QString>

// Every status text a download row shows, how a row is classified by it, and
// the two ways sizes are written. A job's state lives in its row as this
// text, and the queue, the commands and the exit question decide by
// searching it, so the texts are produced here only.
namespace StatusText {

// The job holds a slot and its download has been asked for.
QString Connecting();
// Five jobs run: the job waits in the queue.
QString Waiting();
// "Downloading 12.34MB(45%)": the file's total size and the share received.
QString Downloading(qint64 maxBytes, int percent);
// "Finished!  12.34MB" (two blanks): saved, no conversion.
QString Downloaded(qint64 bytes);
// "Convertting (45%)"; percent is the number and its sign, or empty.
QString Converting(const QString& percent);
// "Finished! 8.02MB" (one blank): the size of the converted file.
QString Converted(qint64 bytes);
// The job was stopped.
QString Cancelled();
// "Failed! " and the reason. A reason may come from the network: it never
// makes the row read as busy or waiting.
QString Failed(const QString& reason);

// Contains "%" or is blank: a transfer or conversion runs (or the row was
// just made).
bool IsBusy(const QString& status);
// Contains "Waitting".
bool IsWaiting(const QString& status);
// Exactly "Cancelled!".
bool IsCancelled(const QString& status);
// Queued or transferring: what the exit question counts.
bool IsQueuedOrTransferring(const QString& status);

// Bytes / 1024 / 1024, and one division further.
double Megabytes(qint64 bytes);
double Gigabytes(qint64 bytes);
// Exactly two decimals, rounded: 12.3456 gives 12.35, 3 gives 3.00.
QString Rounded(double value);
// Written in full and cut two characters after the point without rounding:
// 3.33786 gives 3.33, 0.1953125 gives 0.19, 12 gives 12.
QString Cut(double value);

} // namespace StatusText
