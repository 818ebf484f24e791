#pragma once

#include <QString>

#include <sys/types.h>

#include <memory>

// A file as a transfer left it: which file it is (device and inode), its
// length and the time of its last change. An inode number is given to a new
// file once the old one is gone; the length and time tell the two apart.
// No file has the empty stamp.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Which file already under the name a download may write into. The names
// come from the network and the folder may be shared: unless the user agreed
// to replace a file, a download writes only into a file it made itself.
struct OutputClaim {
    enum class Existing {
        // None: the download makes its file.
        None,
        // Any regular file: the user agreed to replace it.
        Any,
        // Only the file an earlier run of the same job left, as it left it
        // (own).
        Own,
    };
    Existing existing = Existing::None;
    FileStamp own;
};

// The output file of one download, open from the start of the transfer to
// its end. It is never reached through a symbolic link, and the file that
// was opened is the one checked, removed or stamped: never whatever has its
// name by then.
class OutputFile {
public:
    // Opens path for reading and writing as the claim allows, without
    // following a link: null, with the reason in error, when it may not or
    // cannot.
    static std::unique_ptr<OutputFile> Open(const QString& path, const OutputClaim& claim, QString& error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether Open made the file (it was not there before).
    bool Created() const { return created_; }

    // Appends all the bytes: the reason when they could not be, else empty.
    QString Write(const char* data, qint64 size);
    // Cuts the file to size bytes (or extends it).
    QString Resize(qint64 size);
    // Closes the file: the reason when closing failed.
    QString Close();
    // Closes the file and checks that it is whole where it belongs: still
    // under its name and size bytes long. The reason when it is not.
    QString CloseSaved(qint64 size);
    // Removes the file, when its name still leads to it, and closes it.
    void Remove();
    // Once closed: the file as it was left under its name, or the empty
    // stamp when it was removed or is no longer there.
    const FileStamp& Left() const { return left_; }

private:
    OutputFile(const QString& path, int descriptor, dev_t device, ino_t inode, bool created);
    // Whether path still leads to the open file.
    bool Named() const;

    QString path_;
    int descriptor_;
    dev_t device_;
    ino_t inode_;
    bool created_;
    FileStamp left_;
};
