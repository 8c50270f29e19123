#pragma once
// Sharing one file. The desktop has no share sheet, so sharing offers what a desktop user does
// with a file: put it on the clipboard (it pastes into a chat or a file manager) and show it in
// its folder. Screens ask through FileShare::instance(); the program installs the desktop
// implementation at start-up (registerDesktopFileShare). Without one, every request fails.
// UI thread only.

#include <QString>

#include <memory>

namespace zedaz {

class FileShare {
public:
    virtual ~FileShare() = default;

    // Puts the file on the clipboard as a file address (and its path as text); false when the
    // file does not exist or there is no clipboard.
    virtual bool copyToClipboard(const QString& path) = 0;
    // Opens the folder that holds the file in the file manager; false when it does not exist
    // or nothing could open it.
    virtual bool showInFolder(const QString& path) = 0;

    static FileShare& instance();
    // Replaces the implementation; nullptr restores the one that always fails.
    static void install(std::unique_ptr<FileShare> share);
};

} // namespace zedaz
