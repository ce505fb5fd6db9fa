#include "app/shell/file_reveal.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <set>

namespace sorvane {

void FileReveal::show(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return;
    QStringList uris;
    for (const auto& f : files) uris << QUrl::fromLocalFile(QString::fromStdString(f.string())).toString(QUrl::FullyEncoded);
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"), uris, QString());
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    // No file manager answers on the bus: open each folder once.
    std::set<std::filesystem::path> folders;
    for (const auto& f : files) folders.insert(f.parent_path());
    for (const auto& d : folders) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(d.string())));
}

}  // namespace sorvane
